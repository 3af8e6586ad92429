/*
 * A C host that makes a motion with the editing calls alone, no JSON text:
 * a start node, a sweep of poses appended one by one (each linked after the
 * one before it), an end; checked in memory without a finding, written,
 * read back whole; then a pose removed and one moved in play order, which
 * the check still finds whole, and one pose left where no link reaches it,
 * which it names.
 *
 *   motion_edit_host FOLDER
 */
#include <stdio.h>
#include <string.h>

#include "koltra2_motion.h"

enum { POSES = 12, AXES = 4 };

static int failed(const char* what, int code, char* error) {
    fprintf(stderr, "%s: %s: %s\n", what, koltra2_motion_result_name(code),
            error != NULL ? error : "");
    koltra2_motion_free_text(error);
    return 1;
}

#define CALL(what, call)                      \
    do {                                      \
        char* error = NULL;                   \
        const int code = (call);              \
        if (code != KOLTRA2_MOTION_OK) {      \
            return failed(what, code, error); \
        }                                     \
    } while (0)

/* The findings' codes, one line. */
static int findings(const koltra2_motion* motion, const char* expected) {
    size_t count = 0;
    char codes[512] = "";
    CALL("finding count", koltra2_motion_finding_count(motion, &count, &error));
    for (size_t k = 0; k < count; ++k) {
        koltra2_motion_finding finding;
        CALL("finding", koltra2_motion_get_finding(motion, k, &finding, &error));
        const size_t used = strlen(codes);
        snprintf(codes + used, sizeof codes - used, "%s%.40s@%lld", k == 0 ? "" : " ", finding.code,
                 finding.node);
    }
    if (strcmp(codes, expected) != 0) {
        fprintf(stderr, "findings: '%s', not '%s'\n", codes, expected);
        return 1;
    }
    return 0;
}

static int run(koltra2_motion* sweep, const char* folder) {
    CALL("start", koltra2_motion_append(sweep, "StartMot", &error));
    for (size_t pose = 1; pose <= POSES; ++pose) {
        CALL("append", koltra2_motion_append(sweep, "Pose", &error));
        CALL("time", koltra2_motion_set(sweep, pose, "poseTime", 10, &error));
        CALL("axes", koltra2_motion_set(sweep, pose, "axisCount", AXES, &error));
        for (size_t axis = 0; axis < AXES; ++axis) {
            const long long value = 0x0800 + (long long)(pose * 16 * (axis + 1));
            CALL("axis", koltra2_motion_set_axis(sweep, pose, axis, value, &error));
        }
    }
    CALL("end", koltra2_motion_append(sweep, "EndMot", &error));
    CALL("check", koltra2_motion_check(sweep, &error));
    int result = -1;
    CALL("verdict", koltra2_motion_get_verdict(sweep, &result, NULL, &error));
    if (result != 0 || findings(sweep, "") != 0) {
        fprintf(stderr, "the sweep is not whole: verdict %d\n", result);
        return 1;
    }

    char path[1024];
    snprintf(path, sizeof path, "%s/sweep.txt", folder);
    CALL("write", koltra2_motion_write(sweep, path, NULL, &error));
    koltra2_motion* again = NULL;
    CALL("read", koltra2_motion_read(path, &again, &error));
    size_t count = 0;
    long long last = 0;
    const int read = koltra2_motion_node_count(again, &count, NULL) == KOLTRA2_MOTION_OK &&
                     koltra2_motion_get_axis(again, POSES, AXES - 1, &last, NULL) == 0;
    koltra2_motion_free(again);
    if (!read || count != POSES + 2 || last != 0x0800 + POSES * 16 * AXES) {
        fprintf(stderr, "read back: %lu nodes, last value %lld\n", (unsigned long)count, last);
        return 1;
    }

    /* Edits keep it whole: a pose out, another moved up in play order. */
    CALL("remove", koltra2_motion_remove(sweep, 3, &error));
    CALL("move after", koltra2_motion_move_after(sweep, 5, 1, &error));
    CALL("check", koltra2_motion_check(sweep, &error));
    if (findings(sweep, "") != 0) {
        return 1;
    }
    /* A link set by hand past the moved pose leaves it where no link reaches. */
    CALL("link", koltra2_motion_set(sweep, 1, "next", 2, &error));
    CALL("check", koltra2_motion_check(sweep, &error));
    return findings(sweep, "unreachable@5");
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: motion_edit_host FOLDER\n");
        return 2;
    }
    koltra2_motion* sweep = NULL;
    char* error = NULL;
    const int code = koltra2_motion_create("POSEDEF_V1R4", &sweep, &error);
    if (code != KOLTRA2_MOTION_OK) {
        return failed("create", code, error);
    }
    const int status = run(sweep, argv[1]);
    koltra2_motion_free(sweep);
    if (status == 0) {
        printf("made, checked, written and read back\n");
    }
    return status;
}
