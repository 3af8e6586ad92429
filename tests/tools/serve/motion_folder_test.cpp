// The folder the control center serves: what a request's name may be, what
// it finds, where a write may go, and what the listing holds, on a folder
// with links that stay inside it and links that lead out: none is followed.
#include "motion_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_files.h"
#include "utf.h"

namespace koltra2::serve {
namespace {

namespace fs = std::filesystem;
using testing::BytesOf;
using testing::TempDir;

constexpr const char* MOTION = "_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n_ENABLE_AXIS:[1]\r\n";

// A folder to serve, "root", with a sibling whose name begins with root's
// ("root2") and a folder beside both ("outside").
class ServedFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder :
             {"root", "root/sub", "root/.hidden", "root/dir.txt", "root2", "outside"}) {
            fs::create_directories(temp_.Path(folder));
        }
        for (const char* file : {"root/wave.txt", "root/sub/deep.txt", "root/UPPER.TXT",
                                 "root/.hidden/h.txt", "root2/beside.txt", "outside/out.txt"}) {
            temp_.Write(file, BytesOf(MOTION));
        }
        temp_.Write("root/notes.md", BytesOf(MOTION));
        temp_.Write("root/CMakeLists.txt", BytesOf("cmake_minimum_required(VERSION 3.25)\n"));
        temp_.Write("root/second_line.txt", BytesOf(std::string("; a note\r\n") + MOTION));
        temp_.Write("root/sway.txt", testing::Utf16File(u"_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n"));
        std::error_code error;
        fs::create_symlink("wave.txt", temp_.Path("root/link_in.txt"), error);
        fs::create_symlink(temp_.Path("outside/out.txt"), temp_.Path("root/link_out.txt"), error);
        fs::create_symlink(temp_.Path("root2/beside.txt"), temp_.Path("root/link_beside.txt"),
                           error);
        fs::create_directory_symlink(temp_.Path("outside"), temp_.Path("root/linked_dir"), error);
        // Windows without the right to make links has none of them.
        links_ = !error;
        std::string failure;
        folder_ = MotionFolder::Open(temp_.Path("root").string(), failure);
        ASSERT_TRUE(folder_) << failure;
    }

    TempDir temp_;
    bool links_ = false;
    std::optional<MotionFolder> folder_;
};

// Where a found file lies: its folder's path and its name there.
fs::path Located(const FoundFile& found) {
    return PathFromUtf8(util::Utf16ToUtf8(found.folder->Path())) /
           PathFromUtf8(util::Utf16ToUtf8(found.leaf));
}

struct NameRow {
    const char* name;
    int status;
    const char* found;         // the file found, relative to the temporary folder; null for none
    bool throughLink = false;  // the row needs symbolic links
};

TEST_F(ServedFolder, FindsMotionFilesInsideAndNothingElse) {
    const std::vector<NameRow> rows = {
        {"wave.txt", 200, "root/wave.txt"},
        {"sub/deep.txt", 200, "root/sub/deep.txt"},
        {"UPPER.TXT", 200, "root/UPPER.TXT"},
        {"", 400, nullptr},
        {"/wave.txt", 400, nullptr},
        {"../outside/out.txt", 400, nullptr},
        {"sub/../wave.txt", 400, nullptr},
        {"./wave.txt", 400, nullptr},
        {"sub//deep.txt", 400, nullptr},
        {"sub/", 400, nullptr},
        {"sub\\deep.txt", 400, nullptr},
        {"C:wave.txt", 400, nullptr},
        {"wave.txt:stream.txt", 400, nullptr},
        {"wa\x01ve.txt", 400, nullptr},
        {"\xff.txt", 400, nullptr},
        {"notes.md", 403, nullptr},
        {".txt", 403, nullptr},
        {"dir.txt", 403, nullptr},
        {"missing.txt", 404, nullptr},
        // No link is followed, not even one that stays inside.
        {"link_in.txt", 403, nullptr, true},
        {"link_out.txt", 403, nullptr, true},
        {"link_beside.txt", 403, nullptr, true},
        {"linked_dir/out.txt", 403, nullptr, true},
    };
    for (const NameRow& row : rows) {
        if (row.throughLink && !links_) {
            continue;
        }
        SCOPED_TRACE(row.name);
        const FoundFile found = folder_->Find(row.name);
        EXPECT_EQ(found.status, row.status) << found.refusal;
        EXPECT_EQ(found.refusal.empty(), row.status == 200);
        if (row.found != nullptr) {
            EXPECT_TRUE(fs::equivalent(Located(found), temp_.Path(row.found)));
            EXPECT_EQ(found.name, row.name);
        }
        if (row.throughLink) {
            EXPECT_NE(found.refusal.find("symbolic link"), std::string::npos) << found.refusal;
        }
    }
}

TEST(MotionFileNames, AreLimitedInLength) {
    const std::string longest(LONGEST_NAME - 4, 'a');
    EXPECT_EQ(NameRefusal(longest + ".txt"), "");
    EXPECT_NE(NameRefusal(longest + "a.txt"), "");
}

TEST_F(ServedFolder, PlacesAWriteInsideAndNeverThroughALink) {
    const std::vector<NameRow> rows = {
        {"new.txt", 200, nullptr},
        {"wave.txt", 200, nullptr},
        {"sub/new.txt", 200, nullptr},
        {"../new.txt", 400, nullptr},
        {"new.md", 403, nullptr},
        {"dir.txt", 403, nullptr},
        {"nofolder/new.txt", 404, nullptr},
        {"link_in.txt", 403, nullptr, true},
        {"linked_dir/new.txt", 403, nullptr, true},
    };
    for (const NameRow& row : rows) {
        if (row.throughLink && !links_) {
            continue;
        }
        SCOPED_TRACE(row.name);
        const FoundFile placed = folder_->Place(row.name);
        EXPECT_EQ(placed.status, row.status) << placed.refusal;
        if (row.status == 200) {
            EXPECT_EQ(Located(placed), folder_->Root() / PathFromUtf8(row.name));
        }
    }
}

TEST_F(ServedFolder, ListsTheMotionFilesInside) {
    bool complete = false;
    std::vector<std::string> names;
    for (const ListedFile& file : folder_->List(complete)) {
        names.push_back(file.name);
        EXPECT_GT(file.bytes, 0u) << file.name;
    }
    EXPECT_TRUE(complete);
    // Not notes.md (no motion file's name), CMakeLists.txt (no format line),
    // second_line.txt (its format line not the first), .hidden/h.txt (a
    // hidden folder), nor links, wherever they lead.
    const std::vector<std::string> expected = {"UPPER.TXT", "sub/deep.txt", "sway.txt", "wave.txt"};
    EXPECT_EQ(names, expected);
}

TEST(ServedFolderListing, StopsAtItsDepthAndItsCount) {
    TempDir temp;
    // A motion file in the folder and in each of the folders within it, one
    // level beyond the listing's depth.
    fs::path folder;
    std::vector<std::string> expected;
    for (int level = 0; level <= LISTING_DEPTH; ++level) {
        if (level > 0) {
            folder /= "d" + std::to_string(level);
            fs::create_directory(temp.Path(folder));
        }
        temp.Write(folder / "m.txt", BytesOf(MOTION));
        if (level < LISTING_DEPTH) {
            expected.push_back(Utf8FromPath(folder / "m.txt"));
        }
    }
    std::sort(expected.begin(), expected.end());
    std::string failure;
    std::optional<MotionFolder> deep = MotionFolder::Open(temp.Path().string(), failure);
    ASSERT_TRUE(deep) << failure;
    bool complete = false;
    std::vector<std::string> names;
    for (const ListedFile& file : deep->List(complete)) {
        names.push_back(file.name);
    }
    EXPECT_EQ(names, expected);

    // One motion file more than a listing holds.
    fs::create_directory(temp.Path("many"));
    for (std::size_t k = 0; k <= LISTING_FILES; ++k) {
        temp.Write(fs::path("many") / (std::to_string(k) + ".txt"), BytesOf(MOTION));
    }
    std::optional<MotionFolder> many = MotionFolder::Open(temp.Path("many").string(), failure);
    ASSERT_TRUE(many) << failure;
    EXPECT_EQ(many->List(complete).size(), LISTING_FILES);
    EXPECT_FALSE(complete);
}

TEST_F(ServedFolder, ReadsAMotionFileWholeOnceAndNoneBeyondItsLimit) {
    const ReadFile wave = folder_->Read("wave.txt");
    ASSERT_EQ(wave.found.status, 200) << wave.found.refusal;
    EXPECT_EQ(wave.bytes, BytesOf(MOTION));
    // Find's refusals are Read's.
    EXPECT_EQ(folder_->Read("../outside/out.txt").found.status, 400);
    EXPECT_EQ(folder_->Read("none.txt").found.status, 404);
    EXPECT_EQ(folder_->Read("notes.md").found.status, 403);
    // A file of the limit is read; one byte more is refused before a byte of
    // it is (the files hold nothing on disk: they are holes).
    for (const std::uint64_t size : {LONGEST_MOTION_FILE, LONGEST_MOTION_FILE + 1}) {
        SCOPED_TRACE(size);
        const fs::path big = temp_.Write("root/big.txt", BytesOf(MOTION));
        fs::resize_file(big, size);
        const ReadFile read = folder_->Read("big.txt");
        if (size == LONGEST_MOTION_FILE) {
            EXPECT_EQ(read.found.status, 200) << read.found.refusal;
            EXPECT_EQ(read.bytes.size(), size);
        } else {
            EXPECT_EQ(read.found.status, 413);
            EXPECT_NE(read.found.refusal.find("more than the 64 MiB"), std::string::npos)
                << read.found.refusal;
            EXPECT_TRUE(read.bytes.empty());
        }
    }
}

TEST(ServedFolderOpen, RefusesWhatIsNoFolder) {
    TempDir temp;
    temp.Write("file.txt", BytesOf(MOTION));
    std::string failure;
    EXPECT_FALSE(MotionFolder::Open(temp.Path("file.txt").string(), failure));
    EXPECT_NE(failure.find("not a folder"), std::string::npos) << failure;
    EXPECT_FALSE(MotionFolder::Open(temp.Path("none").string(), failure));
}

}  // namespace
}  // namespace koltra2::serve
