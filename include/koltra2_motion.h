/*
 * koltra2_motion: motion files as data, offline, from C.
 *
 * The library reads a motion file as KOLTRA2_LoadMotion reads it, into a
 * motion model: the format, the encoding and every node in list order, with
 * the checker's findings and the verdict KOLTRA2_LoadMotion would give. It
 * hands the model out and takes it in as UTF-8 JSON, schema 1, which
 * docs/motion-model.md describes field by field; it compiles a model into
 * the motion image the board would receive; and it writes a model as a
 * motion file in either format and encoding, in one canonical form.
 *
 * It needs neither the board nor the board library, and it is not the SDK:
 * KOLTRA2_SDK links none of it.
 *
 *   koltra2_motion* motion = NULL;
 *   char* error = NULL;
 *   if (koltra2_motion_read("wave.txt", &motion, &error) != KOLTRA2_MOTION_OK) {
 *       fprintf(stderr, "%s\n", error);
 *       koltra2_motion_free_text(error);
 *   }
 *   char* json = NULL;
 *   koltra2_motion_to_json(motion, &json, NULL, NULL);
 *   ...
 *   koltra2_motion_write(motion, "wave_utf16.txt", "{\"encoding\": \"utf16\"}", &error);
 *   koltra2_motion_free_text(json);
 *   koltra2_motion_free(motion);
 *
 * Conventions of every call:
 *   - Text in and out is UTF-8. A path is UTF-8 on Windows; on other systems
 *     its bytes go to the system as they are, as file names there are bytes.
 *   - Every call returns a result code, KOLTRA2_MOTION_OK or one of the
 *     errors below. `error`, when not NULL, receives on failure a text that
 *     says why (free it with koltra2_motion_free_text), and NULL on success.
 *   - What a call hands out (a motion, text, bytes) is the caller's, to free
 *     with the matching free call; on failure nothing is handed out and the
 *     out-parameters receive NULL and 0. Out-parameters marked "may be NULL"
 *     are then left alone.
 *   - There is no global state. Calls may be made from any thread at once;
 *     a motion may be used by several threads at once, except that
 *     koltra2_motion_check and the editing calls change it and need it
 *     alone.
 *   - The library prints, logs and throws nothing.
 */
#ifndef KOLTRA2_MOTION_H
#define KOLTRA2_MOTION_H

#include <stddef.h>

/* The version of this header and of the library (its file names, its
 * packages and its Windows version resource carry the same). */
#define KOLTRA2_MOTION_VERSION_MAJOR 1
#define KOLTRA2_MOTION_VERSION_MINOR 0
#define KOLTRA2_MOTION_VERSION_PATCH 0

/* The model's JSON schema, its "schema" field. */
#define KOLTRA2_MOTION_SCHEMA 1

/* Calling convention: __cdecl on 32-bit Windows, the platform's default
 * elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define KOLTRA2_MOTION_CALL __cdecl
#else
#define KOLTRA2_MOTION_CALL
#endif

/* Export/import marking. Building the library defines KOLTRA2_MOTION_BUILD. */
#if defined(_WIN32)
#if defined(KOLTRA2_MOTION_BUILD)
#define KOLTRA2_MOTION_API
#else
#define KOLTRA2_MOTION_API __declspec(dllimport)
#endif
#else
#if defined(KOLTRA2_MOTION_BUILD)
#define KOLTRA2_MOTION_API __attribute__((visibility("default")))
#else
#define KOLTRA2_MOTION_API
#endif
#endif

/* Result codes. */
#define KOLTRA2_MOTION_OK 0
/* An argument is NULL where a value is needed, or not what the call takes
 * (options that are not the JSON object described, an unknown format). */
#define KOLTRA2_MOTION_ERR_ARGUMENT 1
/* A file cannot be opened, read or written; a file being replaced is as it
 * was. */
#define KOLTRA2_MOTION_ERR_FILE 2
/* The text is not a motion model of schema 1; the error names the field. */
#define KOLTRA2_MOTION_ERR_JSON 3
/* The format or the encoding cannot hold the motion as it is: a control step
 * in POSEDEF_WORD_N, more axes than the format takes, a value out of its
 * field's range, a name the encoding cannot carry, a link to no node. The
 * error begins with the node, "node 3: ...". Nothing was written. */
#define KOLTRA2_MOTION_ERR_REFUSED 4
/* The library refuses to compile the motion (what KOLTRA2_LoadMotion returns
 * as KOLTRA2_ERR_FORMAT): more nodes than an image holds, a POSEDEF_WORD_N
 * link that names no pose. */
#define KOLTRA2_MOTION_ERR_FORMAT 5
/* The file changed on disk since the motion was read from it. Nothing was
 * written. */
#define KOLTRA2_MOTION_ERR_CHANGED 6
/* Memory could not be obtained. */
#define KOLTRA2_MOTION_ERR_MEMORY 7

#ifdef __cplusplus
extern "C" {
#endif

/* A motion model. */
typedef struct koltra2_motion koltra2_motion;

/* The C name of a result code, such as "KOLTRA2_MOTION_ERR_REFUSED";
 * "KOLTRA2_MOTION_UNKNOWN" for any other number. A constant text. */
KOLTRA2_MOTION_API const char* KOLTRA2_MOTION_CALL koltra2_motion_result_name(int result);

/* The library's version, "1.0.0". A constant text. */
KOLTRA2_MOTION_API const char* KOLTRA2_MOTION_CALL koltra2_motion_version(void);

/* Reads a motion file as KOLTRA2_LoadMotion reads it, and checks it, its
 * poses held to the axis profile beside it (koltra2-axes.json in its folder)
 * when there is one. A file the library refuses still gives its motion,
 * whose verdict says so, with the findings that say why. ERR_FILE when the
 * file cannot be opened (the error names the file and says why: no such
 * file, a directory, ...). */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_read(const char* path,
                                                               koltra2_motion** motion,
                                                               char** error);

/* As koltra2_motion_read, its poses held to the axis profile `profile`
 * names (docs/axis-profile.md): NULL for koltra2-axes.json beside the file
 * (what koltra2_motion_read does), "" for none, else the profile's path. A
 * profile that cannot be read is a finding of the motion's ("bad-profile"),
 * an error that a load refuses. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_read_with(const char* path,
                                                                    const char* profile,
                                                                    koltra2_motion** motion,
                                                                    char** error);

/* Holds the motion's poses to the axis profile in the file `path` from its
 * next koltra2_motion_check on, in place of the one it was read with; NULL
 * holds them to none. ERR_FILE, with the reason, when the file cannot be
 * read or holds no profile; the motion is then as it was. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_set_profile(koltra2_motion* motion,
                                                                      const char* path,
                                                                      char** error);

/* The checker's report on a motion file, as JSON: {"file", "verdict",
 * "findings"}, those fields as the model has them, its poses held to the
 * axis profile beside it as koltra2_motion_read holds them. Any file that
 * can be named gives a report: one that cannot be opened has the verdict
 * KOLTRA2_ERR_FILE and the finding that says why. `length` may be NULL. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_check_file(const char* path,
                                                                     char** report, size_t* length,
                                                                     char** error);

/* A motion from its JSON, `length` bytes of UTF-8 (or up to the first zero
 * byte when `length` is (size_t)-1). ERR_JSON, naming the field, for text
 * that is not a model of schema 1. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_from_json(const char* json, size_t length,
                                                                    koltra2_motion** motion,
                                                                    char** error);

/* The motion's JSON, zero-terminated; `length` (may be NULL) receives its
 * bytes without the terminator. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_to_json(const koltra2_motion* motion,
                                                                  char** json, size_t* length,
                                                                  char** error);

/* Checks the motion as it stands, in memory: its canonical text goes to a
 * private temporary file, is read and checked as a file, and is removed.
 * The motion's findings (on the lines of that text) and verdict are
 * replaced. ERR_REFUSED when it cannot be written. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_check(koltra2_motion* motion,
                                                                char** error);

/* The image the board would receive for the motion, compiled by the
 * library's compiler, and (when `listing` is not NULL) its listing, one
 * instruction a line. ERR_REFUSED when the motion breaks its format's
 * rules, ERR_FORMAT when the compiler refuses it. `length` may be NULL. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_compile(const koltra2_motion* motion,
                                                                  unsigned char** image,
                                                                  size_t* length, char** listing,
                                                                  char** error);

/* The same motion in another format, "POSEDEF_V1R4" or "POSEDEF_WORD_N"
 * ("v1r4", "word_n"): what that format cannot express is ERR_REFUSED,
 * naming the node. Names and layout values, which POSEDEF_WORD_N has not,
 * are left behind. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_convert(const koltra2_motion* motion,
                                                                  const char* format,
                                                                  koltra2_motion** converted,
                                                                  char** error);

/* The bytes of the file koltra2_motion_write would write, without writing
 * it. `options` as for koltra2_motion_write (its "backup" and
 * "unchangedSinceRead" aside); NULL for none. `length` may be NULL. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_text(const koltra2_motion* motion,
                                                               const char* options,
                                                               unsigned char** bytes,
                                                               size_t* length, char** error);

/* Writes the motion as the file `path`: converted first when "format" asks
 * for another, written into a new file in the same folder, read back
 * through the library's parser and held to the motion, flushed, and renamed
 * over `path` (a FIFO or a device is written in place once the text has been
 * read back). A refusal or a failure leaves `path` as it was.
 * Written back into the file it was read from, which holds what it held
 * then, the motion keeps every byte of it but the lines of the nodes that
 * changed and the links that must (line endings, spacing, notes, blank
 * lines); elsewhere it is written in one canonical form. (To write it there
 * again, keeping, read it anew: the motion knows the file as it was read.)
 * A file the library reads only in part (text after an empty line, more
 * nodes than an image holds) is never written over: ERR_REFUSED says what
 * would be lost. `options` is NULL or a JSON object of any of:
 *   "format":   "POSEDEF_V1R4" or "POSEDEF_WORD_N"; the motion's own if not given
 *   "encoding": "utf16" (UTF-16LE with FF FE) or "ansi" (8-bit text in the
 *               system's code page); the motion's own if not given
 *   "backup":   a path where the file being replaced is kept first
 *   "unchangedSinceRead": true to refuse (ERR_CHANGED) when `path` no
 *               longer holds what it held when the motion was read */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_write(const koltra2_motion* motion,
                                                                const char* path,
                                                                const char* options, char** error);

/* ---- Making and editing a motion, without JSON -------------------------
 *
 * A node is named by its number, its place in list order, 0 first. Kinds
 * are named as the model names them: "Pose", "Mif", "VarCon", "VarVar",
 * "OldLoop", "StartMot", "EndMot" (POSEDEF_WORD_N holds poses alone).
 * These calls change the motion given and need it alone while they run.
 * A call that refuses an edit (ERR_REFUSED, the error beginning with the
 * node, "node 3: ...", where one node is concerned) leaves the motion as it
 * was. An edit does not check the motion anew: koltra2_motion_check does.
 * The editing rules are those of every binding and of the control center:
 * each keeps every link on the node it names, whatever numbers change.
 *
 *   koltra2_motion* sweep = NULL;
 *   koltra2_motion_create("POSEDEF_V1R4", &sweep, NULL);
 *   koltra2_motion_append(sweep, "StartMot", NULL);
 *   koltra2_motion_append(sweep, "Pose", NULL);          linked after the start
 *   koltra2_motion_set(sweep, 1, "poseTime", 20, NULL);
 *   koltra2_motion_set_axis(sweep, 1, 0, 0x0900, NULL);
 *   koltra2_motion_append(sweep, "EndMot", NULL);
 *   koltra2_motion_write(sweep, "sweep.txt", NULL, NULL);
 */

/* A motion without nodes, of `format` ("POSEDEF_V1R4", "POSEDEF_WORD_N",
 * "v1r4" or "word_n"), in 8-bit text; the caller's, to free with
 * koltra2_motion_free. ERR_ARGUMENT for another format. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_create(const char* format,
                                                                 koltra2_motion** motion,
                                                                 char** error);

/* `count` poses played in order, as a new motion of `format`: POSEDEF_V1R4
 * a start node leading to the first, each to the next, the last to an end
 * node; POSEDEF_WORD_N the poses alone. Pose k has the time times[k] and
 * the `axes` axis values values[k * axes] to values[k * axes + axes - 1].
 * `times` and `values` may be NULL when `count` is 0. ERR_ARGUMENT for
 * another format, or NULL arrays for poses. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL
koltra2_motion_sequence(const char* format, size_t count, size_t axes, const long long* times,
                        const long long* values, koltra2_motion** motion, char** error);

/* The nodes of `poses`, which must all be poses, played in order as a new
 * motion of `format` (NULL: that of `poses`), as koltra2_motion_sequence
 * makes one: for a caller that holds its poses as a motion (from JSON, or
 * made with the calls below). ERR_REFUSED, naming the node, for a node that
 * is no pose. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_sequence_of(const koltra2_motion* poses,
                                                                      const char* format,
                                                                      koltra2_motion** motion,
                                                                      char** error);

/* The number of nodes. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_node_count(const koltra2_motion* motion,
                                                                     size_t* count, char** error);

/* A new node of `kind` at list position `at` (0 to the node count), the
 * nodes from there on one further, linked into the play order where it
 * stands: the node before it leads to it, and it leads where that node led
 * (at 0, to the node after it); after an end, which leads nowhere, no node
 * leads to it. A new pose takes the time and the axis values of the nearest
 * pose before it (or 30, and 0x0800 on the motion's most axes); a step's
 * fields are 0. ERR_ARGUMENT for an unknown kind; ERR_REFUSED for a place
 * outside the motion, a place in front of the start node, a kind the format
 * does not hold. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_insert(koltra2_motion* motion, size_t at,
                                                                 const char* kind, char** error);
/* koltra2_motion_insert at the end. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_append(koltra2_motion* motion,
                                                                 const char* kind, char** error);
/* Takes node `node` out: a link to it leads on to the node it led to (none
 * for an end), and the nodes after it are one nearer. ERR_REFUSED for no
 * such node. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_remove(koltra2_motion* motion,
                                                                 size_t node, char** error);
/* Moves node `node` in list order to stand at `to`: every link follows its
 * node, so the motion plays as it did. ERR_REFUSED for no such node or
 * place, and for a move to or from node 0, where the motion begins. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_move(koltra2_motion* motion, size_t node,
                                                               size_t to, char** error);
/* Moves node `node` in play order, to play right after node `after`: the
 * nodes that led to it lead where it led, it leads where `after` led, and
 * `after` leads to it; no node changes its number. ERR_REFUSED for no such
 * node, node 0 (which plays first), a node after itself, and an `after`
 * that is an end. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_move_after(koltra2_motion* motion,
                                                                     size_t node, size_t after,
                                                                     char** error);
/* Gives node `node` another kind: its name, layout and next stay, as do
 * its jump (from a kind that jumps to another) and the fields both kinds
 * have; the new kind's other fields are a new node's. ERR_ARGUMENT for an
 * unknown kind, ERR_REFUSED for no such node or a kind the format does not
 * hold. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_set_kind(koltra2_motion* motion,
                                                                   size_t node, const char* kind,
                                                                   char** error);
/* Any of the edits above as a JSON object, for a caller that holds nodes as
 * the model's JSON (docs/motion-model.md, "Editing"):
 *   {"edit": "insert", "at": 2, "node": {"kind": "Pose", "poseTime": 30, ...}}
 *   {"edit": "append", "kind": "EndMot"}, {"edit": "remove", "node": 3},
 *   {"edit": "move", "node": 3, "to": 1}, {"edit": "moveAfter", "node": 3, "after": 1},
 *   {"edit": "setKind", "node": 3, "kind": "OldLoop"}
 * ERR_JSON, naming the field, for a request that is none; ERR_REFUSED as the
 * edit's own call. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_edit(koltra2_motion* motion,
                                                               const char* request, char** error);

/* The kind of node `node`, a constant text. ERR_ARGUMENT for no such node. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get_kind(const koltra2_motion* motion,
                                                                   size_t node, const char** kind,
                                                                   char** error);
/* A number of node `node`, by the model's name of its field: "poseTime",
 * "flags" (a pose); "mifArg1", "mifArg2", "mifArg3" (Mif); "leftVar",
 * "operation", "rightConst" (VarCon), "rightVar" (VarVar); "next" (every
 * POSEDEF_V1R4 kind but EndMot) and "jump" (Mif, OldLoop), a node's number
 * or -1 for none; "nextIndex", "jumpIndex" (POSEDEF_WORD_N's links; in
 * POSEDEF_V1R4 the numbers the file gave); "layout0" to "layout3"
 * (POSEDEF_V1R4); "axisCount", the axis values a pose has. Setting
 * "axisCount" adds axes of value 0 or drops the last ones; setting a link
 * does not relink anything else. Values are not judged here: the writer
 * refuses what a file's field cannot hold. ERR_ARGUMENT for no such node or
 * a field its kind or format has not. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get(const koltra2_motion* motion,
                                                              size_t node, const char* field,
                                                              long long* value, char** error);
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_set(koltra2_motion* motion, size_t node,
                                                              const char* field, long long value,
                                                              char** error);
/* Axis `axis` of the pose `node` (0 to its "axisCount" - 1). ERR_ARGUMENT
 * for no such node or axis, or a node that is no pose. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get_axis(const koltra2_motion* motion,
                                                                   size_t node, size_t axis,
                                                                   long long* value, char** error);
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_set_axis(koltra2_motion* motion,
                                                                   size_t node, size_t axis,
                                                                   long long value, char** error);
/* The name of node `node` (POSEDEF_V1R4), UTF-8: the caller's, to free with
 * koltra2_motion_free_text. Setting it is not judged here: the writer
 * refuses a name the library would read otherwise. ERR_ARGUMENT for no such
 * node, or a POSEDEF_WORD_N motion. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get_name(const koltra2_motion* motion,
                                                                   size_t node, char** name,
                                                                   char** error);
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_set_name(koltra2_motion* motion,
                                                                   size_t node, const char* name,
                                                                   char** error);

/* ---- Findings and verdict, without JSON -------------------------------- */

/* A finding of the checker. Its texts belong to the motion and last until
 * it is checked again or freed. */
typedef struct koltra2_motion_finding {
    long long line;      /* the line, 1 first; 0 for the file as a whole */
    long long node;      /* the node whose lines it concerns; -1 for none */
    int error;           /* 1 an error, 0 a warning */
    const char* code;    /* its stable code, such as "unreachable" */
    const char* message; /* what was found, UTF-8 */
} koltra2_motion_finding;

/* How many findings the motion holds (from its reading or its last check). */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL
koltra2_motion_finding_count(const koltra2_motion* motion, size_t* count, char** error);
/* Finding `index` (0 first, in line order). ERR_ARGUMENT for no such one. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get_finding(
    const koltra2_motion* motion, size_t index, koltra2_motion_finding* finding, char** error);
/* The verdict: what KOLTRA2_LoadMotion would return (KOLTRA2_OK 0,
 * KOLTRA2_ERR_FILE 1, KOLTRA2_ERR_FORMAT 2), and why it refuses (a text of
 * the motion's, "" when it does not). `reason` may be NULL. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_get_verdict(const koltra2_motion* motion,
                                                                      int* result,
                                                                      const char** reason,
                                                                      char** error);

/* What a file written from the motion leaves out of the file it was read
 * from, in words ("lines 41 to 60 of wave.txt (20 lines of text, which hold
 * nodes 12 to 16 as the file numbers them): the library's reading stops at
 * line 40, which is empty"), when the library read that file only in part;
 * "" when the motion is all its file held. The text is the caller's, to
 * free with koltra2_motion_free_text. */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_left_out(const koltra2_motion* motion,
                                                                   char** text, char** error);

/* Frees a motion; NULL frees nothing. */
KOLTRA2_MOTION_API void KOLTRA2_MOTION_CALL koltra2_motion_free(koltra2_motion* motion);

/* Frees a text (JSON, a listing, a report, an error); NULL frees nothing. */
KOLTRA2_MOTION_API void KOLTRA2_MOTION_CALL koltra2_motion_free_text(char* text);

/* Frees bytes (an image, a file's text); NULL frees nothing. */
KOLTRA2_MOTION_API void KOLTRA2_MOTION_CALL koltra2_motion_free_bytes(unsigned char* bytes);

#ifdef __cplusplus
}
#endif

#endif /* KOLTRA2_MOTION_H */
