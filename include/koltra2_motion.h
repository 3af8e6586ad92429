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
 *     koltra2_motion_check changes it and needs it alone.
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

/* Reads a motion file as KOLTRA2_LoadMotion reads it, and checks it.
 * A file the library refuses still gives its motion, whose verdict says
 * so, with the findings that say why. ERR_FILE when the file cannot be
 * opened (the error says why: no such file, a directory, ...). */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_read(const char* path,
                                                               koltra2_motion** motion,
                                                               char** error);

/* The checker's report on a motion file, as JSON: {"file", "verdict",
 * "findings"}, those fields as the model has them. Any file that can be
 * named gives a report: one that cannot be opened has the verdict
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

/* Writes the motion as the file `path`, in canonical form: converted first
 * when "format" asks for another, written into a new file in the same
 * folder, read back through the library's parser and held to the motion,
 * flushed, and renamed over `path` (a FIFO or a device is written in place
 * once the text has been read back). A refusal or a failure leaves `path` as
 * it was. `options` is NULL or a JSON object of any of:
 *   "format":   "POSEDEF_V1R4" or "POSEDEF_WORD_N"; the motion's own if not given
 *   "encoding": "utf16" (UTF-16LE with FF FE) or "ansi" (8-bit text in the
 *               system's code page); the motion's own if not given
 *   "backup":   a path where the file being replaced is kept first
 *   "unchangedSinceRead": true to refuse (ERR_CHANGED) when `path` no
 *               longer holds what it held when the motion was read */
KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_write(const koltra2_motion* motion,
                                                                const char* path,
                                                                const char* options, char** error);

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
