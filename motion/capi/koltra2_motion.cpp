// koltra2_motion.h: the motion model, its checker, compiler and writer for C
// callers. Each call keeps to what its arguments hold; nothing outlives a
// call but what it hands out.
#include "koltra2_motion.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "KOLTRA2_SDK.h"
#include "files.h"
#include "motion.h"

// Puts a C face on one koltra2::motion::Motion: callers hold it as a handle, and the calls pass
// their work on to the koltra2::motion functions and turn the outcome into an int code with an
// optional error text. Most calls clear their out pointer, refuse NULL arguments, then do the work
// in a lambda under Guarded, which ends in Done, Fail or one of the helpers built on them. Handles
// come from new, texts and bytes from malloc, so they go back through three different free calls.
// Nothing here locks a handle, so a call that changes one must not run beside another call on it.
struct koltra2_motion {
    koltra2::motion::Motion motion;
};

namespace {

using koltra2::motion::Motion;

// Handed out when memory for a text could not be obtained either; the free
// call knows it.
char MEMORY_TEXT[] = "memory could not be obtained";

// Uses malloc, not new, so that lack of memory shows as a null pointer instead of an exception and
// koltra2_motion_free_text can release the copy with free. The extra byte holds the terminator. A
// zero byte inside the text is copied too, though a C caller that looks for the terminator stops
// there.
char* CopyText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = 0;
    }
    return copy;
}

// Gives back the code it was handed, so that a caller can end with "return Fail(...)". A NULL
// error means the caller wants no text. What *error held before is overwritten, not freed, so a
// caller that reuses one variable must release the old text first.
int Fail(char** error, int code, const std::string& text) {
    if (error != nullptr) {
        *error = CopyText(text);
        // The fixed array stands in when even the copy fails, so a failed call still leaves a text
        // in *error. It did not come from malloc, which is why koltra2_motion_free_text compares
        // against its address.
        if (*error == nullptr) {
            *error = MEMORY_TEXT;
        }
    }
    return code;
}

// Clears *error on success, so a pointer left there by an earlier call is not taken for this
// call's failure, nor freed twice.
int Done(char** error) {
    if (error != nullptr) {
        *error = nullptr;
    }
    return KOLTRA2_MOTION_OK;
}

// Runs a call's work, which gives its result; memory that cannot be
// obtained ends it with ERR_MEMORY, never with an exception.
template <typename Work>
int Guarded(char** error, Work work) {
    // The bad_alloc clause must stand first, since that type derives from std::exception and the
    // second clause would otherwise take it. Other standard exceptions get the same code but keep
    // their own text, such as the length_error a vector throws when asked for more elements than
    // it can ever hold.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return Fail(error, KOLTRA2_MOTION_ERR_MEMORY, MEMORY_TEXT);
    } catch (const std::exception& fault) {
        return Fail(error, KOLTRA2_MOTION_ERR_MEMORY, fault.what());
    }
}

// Writes *out and *length only once the copy exists, so the exported calls, which set the out
// pointer to null beforehand, leave it null on failure. The length leaves out the terminator:
// "abc" takes 4 bytes and reports 3. A NULL length is allowed.
int HandText(const std::string& text, char** out, std::size_t* length, char** error) {
    char* copy = CopyText(text);
    if (copy == nullptr) {
        return Fail(error, KOLTRA2_MOTION_ERR_MEMORY, MEMORY_TEXT);
    }
    *out = copy;
    if (length != nullptr) {
        *length = text.size();
    }
    return Done(error);
}

// The same contract as HandText, for data without a terminator. The added byte is neither set nor
// counted: an empty vector gives a one-byte block and a length of 0. The block is released with
// koltra2_motion_free_bytes.
int HandBytes(const std::vector<std::uint8_t>& bytes, unsigned char** out, std::size_t* length,
              char** error) {
    // One byte at least, so that an empty result is not mistaken for none.
    auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
    if (copy == nullptr) {
        return Fail(error, KOLTRA2_MOTION_ERR_MEMORY, MEMORY_TEXT);
    }
    // An empty vector may give a null data(), and memcpy must not be handed a null pointer even
    // for 0 bytes.
    if (!bytes.empty()) {
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    *out = copy;
    if (length != nullptr) {
        *length = bytes.size();
    }
    return Done(error);
}

int NullArgument(char** error, const char* what) {
    return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT, std::string(what) + " is NULL");
}

// The write options, from NULL or a JSON object.
bool ReadOptions(const char* text, koltra2::motion::WriteOptions& options, std::string& error) {
    // No options is not an error: the struct stays as the caller constructed it. On false, by
    // contrast, it may already hold some of the values, so callers drop it together with the
    // failed call.
    if (text == nullptr) {
        return true;
    }
    nlohmann::json json;
    // Only the parser's own error becomes a message about the options. Lack of memory passes
    // through to the Guarded around the caller and gets the memory code.
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& fault) {
        error = std::string("the options are not JSON: ") + fault.what();
        return false;
    }
    if (!json.is_object()) {
        error = "the options are no JSON object";
        return false;
    }
    // Keys and value types are tested together, so a known key with a wrong type also ends in the
    // last branch: {"format": 1} is refused with the message that lists the accepted types. The
    // type test also comes before each get, which would throw on a mismatch. A new option needs
    // its branch here and its name in that message.
    for (auto item = json.begin(); item != json.end(); ++item) {
        const std::string& key = item.key();
        const nlohmann::json& value = item.value();
        if (key == "format" && value.is_string()) {
            // FormatNamed gives an empty optional for a name it does not know. It is assigned
            // first and tested after, and the false return keeps that empty value from being read
            // as "no format asked for".
            options.format = koltra2::motion::FormatNamed(value.get<std::string>());
            if (!options.format) {
                error = "the options' format is not POSEDEF_V1R4 or POSEDEF_WORD_N";
                return false;
            }
        } else if (key == "encoding" && value.is_string()) {
            options.encoding = koltra2::motion::EncodingNamed(value.get<std::string>());
            if (!options.encoding) {
                error = "the options' encoding is not utf16 or ansi";
                return false;
            }
        } else if (key == "backup" && value.is_string()) {
            options.backup = koltra2::util::FileNameFromC(value.get<std::string>().c_str());
        } else if (key == "unchangedSinceRead" && value.is_boolean()) {
            options.unchangedSinceRead = value.get<bool>();
        } else {
            error = "the options' '" + key +
                    "' is none of format, encoding (texts), backup (a path) and "
                    "unchangedSinceRead (true or false)";
            return false;
        }
    }
    return true;
}

// Keeps a refusal by the model apart from a wrong argument: the code is ERR_REFUSED and the text
// is the model's own.
int Refused(char** error, const koltra2::motion::Refusal& refusal) {
    return Fail(error, KOLTRA2_MOTION_ERR_REFUSED, koltra2::motion::RefusalText(refusal));
}

// An edit's result: done, or its refusal.
int Edited(char** error, const koltra2::motion::Refusal& refusal) {
    return refusal.Refused() ? Refused(error, refusal) : Done(error);
}

// Turns NULL into "no such kind" rather than passing it on to NodeKindNamed.
std::optional<koltra2::motion::NodeKind> KindNamed(const char* kind) {
    return kind == nullptr ? std::nullopt : koltra2::motion::NodeKindNamed(kind);
}

// Builds its text from the name, so kind must not be NULL here; the calls that use it refuse NULL
// before they look the name up.
int UnknownKind(char** error, const char* kind) {
    return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                std::string("'") + kind +
                    "' is no kind: Pose, Mif, VarCon, VarVar, OldLoop, StartMot or EndMot");
}

// The node a call names; NULL, with the failure, when there is none.
template <typename MotionHandle>
auto NodeOf(MotionHandle* motion, std::size_t node, char** error, int& failure)
    -> decltype(&motion->motion.nodes[0]) {
    // Indexes count from 0, so with 3 nodes the index 3 already fails. The template serves const
    // and plain handles alike, and the return type takes over the constness, so a reading call
    // cannot get a writable node. failure is set only when the result is null. The pointer leads
    // into the nodes vector and must not be kept across an insert, remove or move.
    if (node >= motion->motion.nodes.size()) {
        failure = Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                       "there is no node " + std::to_string(node) + ": the motion has " +
                           std::to_string(motion->motion.nodes.size()) + " nodes");
        return nullptr;
    }
    return &motion->motion.nodes[node];
}

// A number field of a node, by the model's name, where the node's kind and
// format have it.
class NodeField {
  public:
    // Resolves the name once into at most one of three places: a plain number member, a layout
    // slot or a link. known_ says that the name exists at all, found_ that this kind and format
    // have it; Missing needs both to word its answer. The object keeps the kind and format it was
    // built with, so it must be built again after either changes.
    NodeField(const Motion& motion, const Motion::Node& node, std::string_view name)
        : wordN_(motion.format == koltra2::motion::ImageFormat::WordN), kind_(node.kind) {
        using koltra2::motion::NodeKind;
        const bool pose = kind_ == NodeKind::Pose;
        const bool v1r4 = !wordN_;
        // Compares the name and, on a match, notes the member and whether this node has it. Names
        // differ from each other, so at most one of the calls below takes effect. A new number
        // field needs one more line here and nothing in Get or Set.
        const auto number = [&](const char* field, std::int64_t Motion::Node::*member, bool has) {
            if (name == field) {
                member_ = member;
                found_ = has;
                known_ = true;
            }
        };
        number("poseTime", &Motion::Node::poseTime, pose);
        // Flags need both a pose and POSEDEF_V1R4. On a POSEDEF_WORD_N pose the name is known but
        // not found, which gives "a POSEDEF_WORD_N Pose node has no 'flags'".
        number("flags", &Motion::Node::flags, pose && v1r4);
        number("mifArg1", &Motion::Node::mifArg1, kind_ == NodeKind::Mif);
        number("mifArg2", &Motion::Node::mifArg2, kind_ == NodeKind::Mif);
        number("mifArg3", &Motion::Node::mifArg3, kind_ == NodeKind::Mif);
        // The two variable kinds share the left side and the operation and differ in the right
        // side: VarCon has rightConst, VarVar has rightVar.
        const bool variable = kind_ == NodeKind::VarCon || kind_ == NodeKind::VarVar;
        number("leftVar", &Motion::Node::leftVar, variable);
        number("operation", &Motion::Node::operation, variable);
        number("rightConst", &Motion::Node::rightConst, kind_ == NodeKind::VarCon);
        number("rightVar", &Motion::Node::rightVar, kind_ == NodeKind::VarVar);
        // The two index fields are open to every kind in both formats, unlike the links next and
        // jump below, which are other members with rules of their own.
        number("nextIndex", &Motion::Node::nextIndex, true);
        number("jumpIndex", &Motion::Node::jumpIndex, true);
        // Accepts exactly layout0 to layout3; "layout4" or "layout02" matches nothing and stays an
        // unknown name. layout_ keeps -1 when no slot was named, so 0 can stand for a real slot.
        for (std::size_t k = 0; k < 4; ++k) {
            if (name == "layout" + std::to_string(k)) {
                layout_ = static_cast<int>(k);
                found_ = v1r4;
                known_ = true;
            }
        }
        // Links exist only in POSEDEF_V1R4, and there only for kinds that go on to a next node or
        // that jump. They are optional numbers, not plain ones, hence a member pointer of another
        // type.
        if (name == "next" || name == "jump") {
            link_ = name == "next" ? &Motion::Node::next : &Motion::Node::jump;
            found_ = v1r4 && (name == "next" ? koltra2::motionfile::KindHasNext(kind_)
                                             : koltra2::motionfile::KindJumps(kind_));
            known_ = true;
        }
        if (name == "axisCount") {
            axes_ = true;
            found_ = pose;
            known_ = true;
        }
        // Keeps a copy, since the view points at the caller's text and Missing needs the name
        // later.
        name_ = std::string(name);
    }

    // Why the node has no such field; empty when it has.
    std::string Missing() const {
        // The order matters: an unknown name has found_ false as well, and would otherwise be
        // blamed on the node's kind.
        if (!known_) {
            return "'" + name_ + "' is no field of a node";
        }
        if (found_) {
            return "";
        }
        return std::string(wordN_ ? "a POSEDEF_WORD_N " : "a POSEDEF_V1R4 ") +
               koltra2::motion::NodeKindName(kind_) + " node has no '" + name_ + "'";
    }

    // Call it only after Missing gave an empty text. The last line takes whatever is left to be
    // axisCount, so an unknown name would get the number of axis values, and a field the kind
    // lacks would still be read. An absent link reads as -1, the same number Set takes to clear
    // it.
    std::int64_t Get(const Motion::Node& node) const {
        if (member_ != nullptr) {
            return node.*member_;
        }
        if (layout_ >= 0) {
            return node.layout[static_cast<std::size_t>(layout_)];
        }
        if (link_ != nullptr) {
            return (node.*link_).value_or(-1);
        }
        return static_cast<std::int64_t>(node.axisValues.size());
    }

    // False, with the reason, for a value the field cannot take at all.
    bool Set(Motion::Node& node, std::int64_t value, std::string& why) const {
        // The branches follow the order in Get and rest on the same condition, an empty Missing.
        // Both refusals return before anything is written, so a false result leaves the node as it
        // was. Plain numbers and layout slots take whatever value comes.
        if (member_ != nullptr) {
            node.*member_ = value;
        } else if (layout_ >= 0) {
            node.layout[static_cast<std::size_t>(layout_)] = value;
        } else if (link_ != nullptr) {
            // Sorts out -1 from other negative numbers: -1 clears the link, -2 is refused, 0 and
            // above are stored. The number is not compared with the count of nodes here.
            if (value < -1) {
                why = "a link is a node's number, or -1 for none";
                return false;
            }
            node.*link_ = value == -1 ? std::nullopt : std::optional<std::int64_t>(value);
        } else {
            // The count is stored as the length of axisValues itself. Going from 3 to 5 keeps the
            // three values and adds two zeros; going from 5 to 2 drops the last three values. The
            // bound is tested first, so a negative count never reaches the cast to an unsigned
            // size.
            if (value < 0 || value > koltra2::motion::POSE_AXES) {
                why = "a pose has 0 to " + std::to_string(koltra2::motion::POSE_AXES) +
                      " axis values";
                return false;
            }
            node.axisValues.resize(static_cast<std::size_t>(value), 0);
        }
        return true;
    }

  private:
    bool wordN_;
    koltra2::motion::NodeKind kind_;
    std::string name_;
    bool known_ = false;
    bool found_ = false;
    std::int64_t Motion::Node::*member_ = nullptr;
    int layout_ = -1;
    std::optional<std::int64_t> Motion::Node::*link_ = nullptr;
    bool axes_ = false;
};

}  // namespace

extern "C" {

// Gives fixed strings, which the caller must not free. A number that is no result code still gets
// a string, so the answer can be printed without a NULL test.
KOLTRA2_MOTION_API const char* KOLTRA2_MOTION_CALL koltra2_motion_result_name(int result) {
    switch (result) {
        case KOLTRA2_MOTION_OK:
            return "KOLTRA2_MOTION_OK";
        case KOLTRA2_MOTION_ERR_ARGUMENT:
            return "KOLTRA2_MOTION_ERR_ARGUMENT";
        case KOLTRA2_MOTION_ERR_FILE:
            return "KOLTRA2_MOTION_ERR_FILE";
        case KOLTRA2_MOTION_ERR_JSON:
            return "KOLTRA2_MOTION_ERR_JSON";
        case KOLTRA2_MOTION_ERR_REFUSED:
            return "KOLTRA2_MOTION_ERR_REFUSED";
        case KOLTRA2_MOTION_ERR_FORMAT:
            return "KOLTRA2_MOTION_ERR_FORMAT";
        case KOLTRA2_MOTION_ERR_CHANGED:
            return "KOLTRA2_MOTION_ERR_CHANGED";
        case KOLTRA2_MOTION_ERR_MEMORY:
            return "KOLTRA2_MOTION_ERR_MEMORY";
        default:
            return "KOLTRA2_MOTION_UNKNOWN";
    }
}

KOLTRA2_MOTION_API const char* KOLTRA2_MOTION_CALL koltra2_motion_version(void) {
    return KOLTRA2_VERSION;
}

// The handle goes back through koltra2_motion_free. *motion is cleared before the arguments are
// tested, so it is null after every failure that had somewhere to write it. If both pointers are
// NULL, the text names path.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_read(const char* path,
                                                               koltra2_motion** motion,
                                                               char** error) {
    if (motion != nullptr) {
        *motion = nullptr;
    }
    if (path == nullptr || motion == nullptr) {
        return NullArgument(error, path == nullptr ? "path" : "motion");
    }
    return Guarded(error, [&] {
        koltra2::motion::MotionRead read =
            koltra2::motion::ReadMotion(koltra2::util::FileNameFromC(path), path);
        // On a failed read the partly read motion is dropped and only its reason is kept.
        // koltra2_motion_check_file is the call that still reports on such a file.
        if (read.result != KOLTRA2_OK) {
            return Fail(error, KOLTRA2_MOTION_ERR_FILE, std::string(path) + ": " + read.reason);
        }
        *motion = new koltra2_motion{std::move(read.motion)};
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_read_with(const char* path,
                                                                    const char* profile,
                                                                    koltra2_motion** motion,
                                                                    char** error) {
    if (motion != nullptr) {
        *motion = nullptr;
    }
    if (path == nullptr || motion == nullptr) {
        return NullArgument(error, path == nullptr ? "path" : "motion");
    }
    return Guarded(error, [&] {
        // Tells three cases apart for ReadMotion: a NULL profile leaves the optional empty, an
        // empty text gives a ProfileRead that was never filled, and a path gives what ReadProfile
        // found. A profile that could not be read does not end the call here; its outcome travels
        // inside held.
        std::optional<koltra2::motion::ProfileRead> held;
        if (profile != nullptr) {
            held.emplace();
            if (*profile != 0) {
                *held =
                    koltra2::motion::ReadProfile(koltra2::util::FileNameFromC(profile), profile);
            }
        }
        koltra2::motion::MotionRead read =
            koltra2::motion::ReadMotion(koltra2::util::FileNameFromC(path), path, held);
        if (read.result != KOLTRA2_OK) {
            return Fail(error, KOLTRA2_MOTION_ERR_FILE, std::string(path) + ": " + read.reason);
        }
        *motion = new koltra2_motion{std::move(read.motion)};
        return Done(error);
    });
}

// A NULL path takes the profile away instead of being refused, so here NULL is a request and not a
// missing argument.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_set_profile(koltra2_motion* motion,
                                                                      const char* path,
                                                                      char** error) {
    if (motion == nullptr) {
        return NullArgument(error, "motion");
    }
    return Guarded(error, [&] {
        if (path == nullptr) {
            motion->motion.profile.reset();
            return Done(error);
        }
        koltra2::motion::ProfileRead read =
            koltra2::motion::ReadProfile(koltra2::util::FileNameFromC(path), path);
        // Tested before the motion is touched, so a profile that cannot be read leaves the one
        // already set in place.
        if (!read.found) {
            return Fail(error, KOLTRA2_MOTION_ERR_FILE, read.error);
        }
        motion->motion.profile = std::move(read.profile);
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_check_file(const char* path,
                                                                     char** report, size_t* length,
                                                                     char** error) {
    if (report != nullptr) {
        *report = nullptr;
    }
    if (path == nullptr || report == nullptr) {
        return NullArgument(error, path == nullptr ? "path" : "report");
    }
    return Guarded(error, [&] {
        const koltra2::motion::MotionRead read =
            koltra2::motion::ReadMotion(koltra2::util::FileNameFromC(path), path);
        // The read's result is not tested: the report goes out even when the file could not be
        // read as a motion. KOLTRA2_MOTION_OK therefore means that a report was made, not that the
        // file passed.
        return HandText(koltra2::motion::CheckReportToJson(read.motion), report, length, error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_from_json(const char* json, size_t length,
                                                                    koltra2_motion** motion,
                                                                    char** error) {
    if (motion != nullptr) {
        *motion = nullptr;
    }
    if (json == nullptr || motion == nullptr) {
        return NullArgument(error, json == nullptr ? "json" : "motion");
    }
    return Guarded(error, [&] {
        // A length of (size_t)-1 asks for the text up to its terminator. With another length
        // exactly that many bytes are used, so the text then needs no terminator.
        const std::size_t size = length == static_cast<size_t>(-1) ? std::strlen(json) : length;
        Motion read;
        std::string why;
        // Parses into a local motion, and a handle is made only on success, so a text that fails
        // halfway leaves nothing behind for the caller to free.
        if (!koltra2::motion::MotionFromJson(std::string_view(json, size), read, why)) {
            return Fail(error, KOLTRA2_MOTION_ERR_JSON, why);
        }
        *motion = new koltra2_motion{std::move(read)};
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_to_json(const koltra2_motion* motion,
                                                                  char** json, size_t* length,
                                                                  char** error) {
    if (json != nullptr) {
        *json = nullptr;
    }
    if (motion == nullptr || json == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "json");
    }
    return Guarded(error, [&] {
        return HandText(koltra2::motion::MotionToJson(motion->motion), json, length, error);
    });
}

// Takes a handle that is not const and passes the model on as it is held, not as a copy. The first
// refusal handed back becomes the error text.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_check(koltra2_motion* motion,
                                                                char** error) {
    if (motion == nullptr) {
        return NullArgument(error, "motion");
    }
    return Guarded(error, [&] {
        koltra2::motion::Refusal refusal;
        if (!koltra2::motion::CheckMotion(motion->motion, refusal)) {
            return Refused(error, refusal);
        }
        return Done(error);
    });
}

// The image is required and the listing optional; a NULL listing also spares the work of making
// it. Two codes part the failures: ERR_REFUSED when the model is refused, ERR_FORMAT when it was
// compiled but the verdict on the result is not KOLTRA2_OK.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_compile(const koltra2_motion* motion,
                                                                  unsigned char** image,
                                                                  size_t* length, char** listing,
                                                                  char** error) {
    if (image != nullptr) {
        *image = nullptr;
    }
    if (listing != nullptr) {
        *listing = nullptr;
    }
    if (motion == nullptr || image == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "image");
    }
    return Guarded(error, [&] {
        const koltra2::motion::CompiledModel compiled =
            koltra2::motion::CompileModel(motion->motion);
        if (compiled.refusal.Refused()) {
            return Refused(error, compiled.refusal);
        }
        if (compiled.motion.verdict.result != KOLTRA2_OK) {
            return Fail(error, KOLTRA2_MOTION_ERR_FORMAT, compiled.motion.verdict.reason);
        }
        if (listing != nullptr) {
            // The listing goes out first, with NULL for its length, because *length belongs to the
            // image.
            const int listed =
                HandText(koltra2::motion::ListModel(motion->motion, compiled.motion).listing,
                         listing, nullptr, error);
            if (listed != KOLTRA2_MOTION_OK) {
                return listed;
            }
        }
        const int handed = HandBytes(compiled.motion.image, image, length, error);
        // The caller gets both or neither: when the image cannot be handed out, the listing
        // already written is released and set back to null. With the image last, there is just one
        // thing to undo.
        if (handed != KOLTRA2_MOTION_OK && listing != nullptr) {
            std::free(*listing);
            *listing = nullptr;
        }
        return handed;
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_convert(const koltra2_motion* motion,
                                                                  const char* format,
                                                                  koltra2_motion** converted,
                                                                  char** error) {
    if (converted != nullptr) {
        *converted = nullptr;
    }
    // The names are tried from left to right, so with several NULLs the text names the first one.
    if (motion == nullptr || format == nullptr || converted == nullptr) {
        return NullArgument(error, motion == nullptr   ? "motion"
                                   : format == nullptr ? "format"
                                                       : "converted");
    }
    return Guarded(error, [&] {
        const std::optional<koltra2::motion::ImageFormat> to = koltra2::motion::FormatNamed(format);
        if (!to) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                        std::string("'") + format + "' is not POSEDEF_V1R4 or POSEDEF_WORD_N");
        }
        // The result becomes a second handle with its own life; the source is const and stays
        // usable, and both have to be freed.
        koltra2::motion::Conversion conversion =
            koltra2::motion::ConvertMotion(motion->motion, *to);
        if (conversion.refusal.Refused()) {
            return Refused(error, conversion.refusal);
        }
        *converted = new koltra2_motion{std::move(conversion.motion)};
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_text(const koltra2_motion* motion,
                                                               const char* options,
                                                               unsigned char** bytes,
                                                               size_t* length, char** error) {
    if (bytes != nullptr) {
        *bytes = nullptr;
    }
    if (motion == nullptr || bytes == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "bytes");
    }
    return Guarded(error, [&] {
        koltra2::motion::WriteOptions chosen;
        std::string why;
        if (!ReadOptions(options, chosen, why)) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT, why);
        }
        // Points at the motion to render, which is the caller's own unless a conversion replaces
        // it below. The conversion is declared outside the if because source may point into it
        // until the text is rendered; inside the block it would be gone by then.
        const Motion* source = &motion->motion;
        koltra2::motion::Conversion conversion;
        // Converts only for a format that differs: a POSEDEF_WORD_N motion asked for
        // POSEDEF_WORD_N is rendered directly. The caller's handle is not changed either way.
        if (chosen.format && *chosen.format != source->format) {
            conversion = koltra2::motion::ConvertMotion(*source, *chosen.format);
            if (conversion.refusal.Refused()) {
                return Refused(error, conversion.refusal);
            }
            source = &conversion.motion;
        }
        // An encoding in the options wins; without one the encoding of the motion being rendered
        // is used, which after a conversion is that of the converted one. Of the options, this
        // call uses format and encoding.
        const koltra2::motion::MotionText text =
            koltra2::motion::RenderMotionText(*source, chosen.encoding.value_or(source->encoding));
        if (text.refusal.Refused()) {
            return Refused(error, text.refusal);
        }
        return HandBytes(text.bytes, bytes, length, error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_write(const koltra2_motion* motion,
                                                                const char* path,
                                                                const char* options, char** error) {
    if (motion == nullptr || path == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "path");
    }
    return Guarded(error, [&] {
        koltra2::motion::WriteOptions chosen;
        std::string why;
        if (!ReadOptions(options, chosen, why)) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT, why);
        }
        // The options go in whole, so unlike koltra2_motion_text this call leaves the format and
        // encoding to WriteMotion.
        const koltra2::motion::WriteResult written = koltra2::motion::WriteMotion(
            motion->motion, koltra2::util::FileNameFromC(path), chosen);
        if (written.written) {
            return Done(error);
        }
        // One failed write can carry several reasons, and the first match gives the code: a
        // changed file comes before a refusal, and what remains counts as a file error.
        const int code = written.changed             ? KOLTRA2_MOTION_ERR_CHANGED
                         : written.refusal.Refused() ? KOLTRA2_MOTION_ERR_REFUSED
                                                     : KOLTRA2_MOTION_ERR_FILE;
        return Fail(error, code, std::string(path) + ": " + written.Text());
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_create(const char* format,
                                                                 koltra2_motion** motion,
                                                                 char** error) {
    if (motion != nullptr) {
        *motion = nullptr;
    }
    if (format == nullptr || motion == nullptr) {
        return NullArgument(error, format == nullptr ? "format" : "motion");
    }
    return Guarded(error, [&] {
        const std::optional<koltra2::motion::ImageFormat> named =
            koltra2::motion::FormatNamed(format);
        if (!named) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                        std::string("'") + format + "' is not POSEDEF_V1R4 or POSEDEF_WORD_N");
        }
        // The motion starts out with its default members and just the format filled in.
        // koltra2_motion_append and koltra2_motion_insert then give it nodes.
        auto* made = new koltra2_motion{};
        made->motion.format = *named;
        *motion = made;
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL
koltra2_motion_sequence(const char* format, size_t count, size_t axes, const long long* times,
                        const long long* values, koltra2_motion** motion, char** error) {
    if (motion != nullptr) {
        *motion = nullptr;
    }
    if (format == nullptr || motion == nullptr) {
        return NullArgument(error, format == nullptr ? "format" : "motion");
    }
    // Arrays may be NULL when nothing would be read from them: both for a count of 0, and values
    // alone when axes is 0. If both are NULL but needed, the text names times.
    if (count > 0 && (times == nullptr || (axes > 0 && values == nullptr))) {
        return NullArgument(error, times == nullptr ? "times" : "values");
    }
    return Guarded(error, [&] {
        const std::optional<koltra2::motion::ImageFormat> named =
            koltra2::motion::FormatNamed(format);
        if (!named) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                        std::string("'") + format + "' is not POSEDEF_V1R4 or POSEDEF_WORD_N");
        }
        std::vector<Motion::Node> poses(count);
        // values holds the poses one after another, each with the same number of axes. With axes =
        // 3, pose 2 takes values[6] to values[8], as k * axes is 6. The array must therefore hold
        // count * axes numbers, which cannot be checked from here.
        for (std::size_t k = 0; k < count; ++k) {
            poses[k].poseTime = times[k];
            poses[k].axisValues.assign(values + k * axes, values + k * axes + axes);
        }
        Motion made;
        const koltra2::motion::Refusal refusal =
            koltra2::motion::SequenceMotion(*named, std::move(poses), made);
        if (refusal.Refused()) {
            return Refused(error, refusal);
        }
        *motion = new koltra2_motion{std::move(made)};
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_sequence_of(const koltra2_motion* poses,
                                                                      const char* format,
                                                                      koltra2_motion** motion,
                                                                      char** error) {
    if (motion != nullptr) {
        *motion = nullptr;
    }
    if (poses == nullptr || motion == nullptr) {
        return NullArgument(error, poses == nullptr ? "poses" : "motion");
    }
    return Guarded(error, [&] {
        // Starts with the format of the given poses, so a NULL format keeps it. The optional thus
        // holds a value on every path that reaches SequenceMotion.
        std::optional<koltra2::motion::ImageFormat> named = poses->motion.format;
        if (format != nullptr) {
            named = koltra2::motion::FormatNamed(format);
            if (!named) {
                return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                            std::string("'") + format + "' is not POSEDEF_V1R4 or POSEDEF_WORD_N");
            }
        }
        Motion made;
        // The source is const, so its nodes cannot be moved out as koltra2_motion_sequence does
        // with its own; the given handle keeps them.
        const koltra2::motion::Refusal refusal =
            koltra2::motion::SequenceMotion(*named, poses->motion.nodes, made);
        if (refusal.Refused()) {
            return Refused(error, refusal);
        }
        // SequenceMotion is given the format and the nodes but not the encoding, so it has to be
        // carried over here or the new motion would not follow its source.
        made.encoding = poses->motion.encoding;
        *motion = new koltra2_motion{std::move(made)};
        return Done(error);
    });
}

// Works without Guarded, since counting allocates nothing. *count is written on success only.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_node_count(const koltra2_motion* motion,
                                                                     size_t* count, char** error) {
    if (motion == nullptr || count == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "count");
    }
    *count = motion->motion.nodes.size();
    return Done(error);
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_insert(koltra2_motion* motion, size_t at,
                                                                 const char* kind, char** error) {
    if (motion == nullptr || kind == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "kind");
    }
    return Guarded(error, [&] {
        const std::optional<koltra2::motion::NodeKind> named = KindNamed(kind);
        if (!named) {
            return UnknownKind(error, kind);
        }
        // Caps the index before it becomes signed: (size_t)-1 turns into 2147483647, where a plain
        // cast would give -1. An index past the end thus stays one, and InsertNode gets to judge
        // it.
        const auto place = static_cast<std::int64_t>(
            std::min<std::size_t>(at, static_cast<std::size_t>(INT32_MAX)));
        // The new node is made before the insert starts, so NewNode sees the motion as it was. It
        // gets the index just before the place: 1 for an insert at 2, and -1 for an insert at 0.
        return Edited(error, koltra2::motion::InsertNode(
                                 motion->motion, place,
                                 koltra2::motion::NewNode(motion->motion, *named, place - 1)));
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_append(koltra2_motion* motion,
                                                                 const char* kind, char** error) {
    // Tested here although the insert tests it again, because the node count is read from the
    // handle first. A NULL kind is left to koltra2_motion_insert.
    if (motion == nullptr) {
        return NullArgument(error, "motion");
    }
    return koltra2_motion_insert(motion, motion->motion.nodes.size(), kind, error);
}

namespace {

// Brings a C index into the signed numbers the edits take. Values up to 2147483647 pass unchanged
// and larger ones become that number, so a huge index cannot turn negative on the way.
std::int64_t Number(size_t value) {
    return static_cast<std::int64_t>(
        std::min<std::size_t>(value, static_cast<std::size_t>(INT32_MAX)));
}

}  // namespace

// Does not test the index itself; RemoveNode judges it, so a wrong one comes back as a refusal,
// not as ERR_ARGUMENT as in the calls that use NodeOf.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_remove(koltra2_motion* motion,
                                                                 size_t node, char** error) {
    if (motion == nullptr) {
        return NullArgument(error, "motion");
    }
    return Guarded(error, [&] {
        return Edited(error, koltra2::motion::RemoveNode(motion->motion, Number(node)));
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_move(koltra2_motion* motion, size_t node,
                                                               size_t to, char** error) {
    if (motion == nullptr) {
        return NullArgument(error, "motion");
    }
    return Guarded(error, [&] {
        return Edited(error, koltra2::motion::MoveNode(motion->motion, Number(node), Number(to)));
    });
}

// (size_t)-1 is no way to say "before the first node" here: Number turns it into 2147483647, not
// -1. koltra2_motion_move takes the place itself instead of a neighbour.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_move_after(koltra2_motion* motion,
                                                                     size_t node, size_t after,
                                                                     char** error) {
    if (motion == nullptr) {
        return NullArgument(error, "motion");
    }
    return Guarded(error, [&] {
        return Edited(error,
                      koltra2::motion::MoveNodeAfter(motion->motion, Number(node), Number(after)));
    });
}

// The name is looked up before the index is judged, so with both wrong the caller hears about the
// kind.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_set_kind(koltra2_motion* motion,
                                                                   size_t node, const char* kind,
                                                                   char** error) {
    if (motion == nullptr || kind == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "kind");
    }
    return Guarded(error, [&] {
        const std::optional<koltra2::motion::NodeKind> named = KindNamed(kind);
        if (!named) {
            return UnknownKind(error, kind);
        }
        return Edited(error, koltra2::motion::ChangeNodeKind(motion->motion, Number(node), *named));
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_edit(koltra2_motion* motion,
                                                               const char* request, char** error) {
    if (motion == nullptr || request == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "request");
    }
    return Guarded(error, [&] {
        const koltra2::motion::EditOutcome outcome =
            koltra2::motion::ApplyEdit(motion->motion, request);
        // Two outcomes are kept apart: a request that could not be understood gives ERR_JSON, one
        // that was understood but turned down gives ERR_REFUSED through Edited. The request error
        // has to be asked first, or Edited could report success for it.
        if (!outcome.requestError.empty()) {
            return Fail(error, KOLTRA2_MOTION_ERR_JSON, "the edit: " + outcome.requestError);
        }
        return Edited(error, outcome.refusal);
    });
}

// The text is fixed and must not be freed, unlike the one from koltra2_motion_get_name. The node's
// kind, as a number, picks the entry, so the list must follow the order of NodeKind, and a new
// kind needs its entry at the matching place.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get_kind(const koltra2_motion* motion,
                                                                   size_t node, const char** kind,
                                                                   char** error) {
    if (kind != nullptr) {
        *kind = nullptr;
    }
    if (motion == nullptr || kind == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "kind");
    }
    int failure = KOLTRA2_MOTION_OK;
    const Motion::Node* found = NodeOf(motion, node, error, failure);
    if (found == nullptr) {
        return failure;
    }
    // The names of the kinds, which outlive every call.
    static const char* const NAMES[] = {"Pose",    "Mif",      "VarCon", "VarVar",
                                        "OldLoop", "StartMot", "EndMot"};
    *kind = NAMES[static_cast<int>(found->kind)];
    return Done(error);
}

// Reads one number by its name; koltra2_motion_set takes the same names. *value is written on
// success only, so the caller must look at the result code and not at the number: -1 is a real
// answer for an absent link.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get(const koltra2_motion* motion,
                                                              size_t node, const char* field,
                                                              long long* value, char** error) {
    if (motion == nullptr || field == nullptr || value == nullptr) {
        return NullArgument(error, motion == nullptr  ? "motion"
                                   : field == nullptr ? "field"
                                                      : "value");
    }
    return Guarded(error, [&] {
        int failure = KOLTRA2_MOTION_OK;
        const Motion::Node* found = NodeOf(motion, node, error, failure);
        if (found == nullptr) {
            return failure;
        }
        const NodeField named(motion->motion, *found, field);
        // Has to come before Get, which does not test whether the node has the field.
        if (const std::string missing = named.Missing(); !missing.empty()) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                        "node " + std::to_string(node) + ": " + missing);
        }
        *value = named.Get(*found);
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_set(koltra2_motion* motion, size_t node,
                                                              const char* field, long long value,
                                                              char** error) {
    if (motion == nullptr || field == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "field");
    }
    return Guarded(error, [&] {
        int failure = KOLTRA2_MOTION_OK;
        Motion::Node* found = NodeOf(motion, node, error, failure);
        if (found == nullptr) {
            return failure;
        }
        const NodeField named(motion->motion, *found, field);
        std::string why = named.Missing();
        // Set runs only when the field exists, and fills why when it turns the value down. Setting
        // next to -5 on node 2 gives "node 2: its next cannot be -5: a link is a node's number, or
        // -1 for none".
        if (why.empty() && !named.Set(*found, value, why)) {
            why = "its " + std::string(field) + " cannot be " + std::to_string(value) + ": " + why;
        }
        if (!why.empty()) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                        "node " + std::to_string(node) + ": " + why);
        }
        koltra2::motion::Motion& held = motion->motion;
        // Keeps enabledAxes from falling below the node's number of axis values, which axisCount
        // may just have raised. It never lowers it: from 3, an axisCount of 6 makes it 6, and a
        // later axisCount of 2 leaves it at 6, since other poses may still need them.
        held.enabledAxes = std::max<std::int64_t>(
            held.enabledAxes, static_cast<std::int64_t>(found->axisValues.size()));
        return Done(error);
    });
}

namespace {

// The axis of a pose a call names; false, with the failure, when there is none.
bool AxisOf(const Motion::Node& node, std::size_t index, std::size_t axis, char** error,
            int& failure) {
    if (node.kind != koltra2::motion::NodeKind::Pose) {
        failure = Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                       "node " + std::to_string(index) + ": a " +
                           koltra2::motion::NodeKindName(node.kind) + " node has no axis values");
        return false;
    }
    // With 3 values the axes are 0 to 2, and axis 3 is refused. The size is made signed before 1
    // is taken off, so an empty pose gives -1 in the text instead of a wrapped unsigned number.
    if (axis >= node.axisValues.size()) {
        failure = Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                       "node " + std::to_string(index) + ": it has no axis " +
                           std::to_string(axis) + ": its axes are 0 to " +
                           std::to_string(static_cast<long long>(node.axisValues.size()) - 1) +
                           " (\"axisCount\" gives it more)");
        return false;
    }
    return true;
}

}  // namespace

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get_axis(const koltra2_motion* motion,
                                                                   size_t node, size_t axis,
                                                                   long long* value, char** error) {
    if (motion == nullptr || value == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "value");
    }
    return Guarded(error, [&] {
        int failure = KOLTRA2_MOTION_OK;
        const Motion::Node* found = NodeOf(motion, node, error, failure);
        // The order of the two tests matters: AxisOf takes a reference, so the node must be known
        // to exist first.
        if (found == nullptr || !AxisOf(*found, node, axis, error, failure)) {
            return failure;
        }
        *value = found->axisValues[axis];
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_set_axis(koltra2_motion* motion,
                                                                   size_t node, size_t axis,
                                                                   long long value, char** error) {
    if (motion == nullptr) {
        return NullArgument(error, "motion");
    }
    return Guarded(error, [&] {
        int failure = KOLTRA2_MOTION_OK;
        Motion::Node* found = NodeOf(motion, node, error, failure);
        if (found == nullptr || !AxisOf(*found, node, axis, error, failure)) {
            return failure;
        }
        // Replaces a value that is already there and never lengthens the list, so enabledAxes
        // needs no update as it does in koltra2_motion_set. More axes come from setting axisCount.
        found->axisValues[axis] = value;
        return Done(error);
    });
}

// Hands out a copy, to be released with koltra2_motion_free_text, so it stays valid when the node
// is renamed or removed.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get_name(const koltra2_motion* motion,
                                                                   size_t node, char** name,
                                                                   char** error) {
    if (name != nullptr) {
        *name = nullptr;
    }
    if (motion == nullptr || name == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "name");
    }
    return Guarded(error, [&] {
        int failure = KOLTRA2_MOTION_OK;
        const Motion::Node* found = NodeOf(motion, node, error, failure);
        if (found == nullptr) {
            return failure;
        }
        // Asked after the node lookup, so a wrong index is reported as such in both formats.
        if (motion->motion.format == koltra2::motion::ImageFormat::WordN) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT, "POSEDEF_WORD_N nodes have no names");
        }
        return HandText(found->name, name, nullptr, error);
    });
}

// Copies the text up to its terminator into the node, so the caller may release its own at once.
// The characters are not judged here.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_set_name(koltra2_motion* motion,
                                                                   size_t node, const char* name,
                                                                   char** error) {
    if (motion == nullptr || name == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "name");
    }
    return Guarded(error, [&] {
        int failure = KOLTRA2_MOTION_OK;
        Motion::Node* found = NodeOf(motion, node, error, failure);
        if (found == nullptr) {
            return failure;
        }
        if (motion->motion.format == koltra2::motion::ImageFormat::WordN) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT, "POSEDEF_WORD_N nodes have no names");
        }
        found->name = name;
        return Done(error);
    });
}

// Gives the upper bound for koltra2_motion_get_finding, whose indexes run from 0 to this count
// less one.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL
koltra2_motion_finding_count(const koltra2_motion* motion, size_t* count, char** error) {
    if (motion == nullptr || count == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "count");
    }
    *count = motion->motion.findings.size();
    return Done(error);
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get_finding(
    const koltra2_motion* motion, size_t index, koltra2_motion_finding* finding, char** error) {
    if (motion == nullptr || finding == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "finding");
    }
    const std::vector<koltra2::motion::Finding>& findings = motion->motion.findings;
    if (index >= findings.size()) {
        return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                    "there is no finding " + std::to_string(index) + ": the motion has " +
                        std::to_string(findings.size()));
    }
    // Fills the caller's struct without allocating. code and message point into strings that the
    // motion owns: the caller must not free them, and must copy them if they are to outlast a
    // change of the findings or the handle itself. error is 1 for the severity Error and 0 for
    // everything else.
    const koltra2::motion::Finding& found = findings[index];
    finding->line = found.line;
    finding->node = found.node;
    finding->error = found.severity == koltra2::motion::Severity::Error ? 1 : 0;
    finding->code = found.code.c_str();
    finding->message = found.message.c_str();
    return Done(error);
}

// Passes on the verdict the motion already holds and makes no new one. The result code of the call
// and *result are two things: the call can succeed while the verdict is a bad one. reason may be
// NULL; if given, it receives a pointer the motion owns, which must not be freed.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get_verdict(const koltra2_motion* motion,
                                                                      int* result,
                                                                      const char** reason,
                                                                      char** error) {
    if (motion == nullptr || result == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "result");
    }
    *result = motion->motion.verdict.result;
    if (reason != nullptr) {
        *reason = motion->motion.verdict.reason.c_str();
    }
    return Done(error);
}

// Unlike the reason of a verdict, this text is built for the call and belongs to the caller, who
// releases it with koltra2_motion_free_text.
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_left_out(const koltra2_motion* motion,
                                                                   char** text, char** error) {
    if (text != nullptr) {
        *text = nullptr;
    }
    if (motion == nullptr || text == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "text");
    }
    return Guarded(error, [&] {
        return HandText(koltra2::motion::LeftOutText(motion->motion), text, nullptr, error);
    });
}

// NULL is allowed, as delete ignores it. Pointers obtained from koltra2_motion_get_finding and
// koltra2_motion_get_verdict end with the handle; copied texts and bytes do not.
KOLTRA2_MOTION_API void KOLTRA2_MOTION_CALL koltra2_motion_free(koltra2_motion* motion) {
    delete motion;
}

KOLTRA2_MOTION_API void KOLTRA2_MOTION_CALL koltra2_motion_free_text(char* text) {
    // Compares addresses, not contents: the fixed array was never allocated, and passing it to
    // free would be undefined. NULL is allowed, so the error of a successful call can be passed
    // too.
    if (text != MEMORY_TEXT) {
        std::free(text);
    }
}

// For blocks from HandBytes, which always come from malloc, so there is no fixed array to look out
// for. NULL is allowed.
KOLTRA2_MOTION_API void KOLTRA2_MOTION_CALL koltra2_motion_free_bytes(unsigned char* bytes) {
    std::free(bytes);
}

}  // extern "C"
