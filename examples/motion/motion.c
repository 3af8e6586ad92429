/*
 * A host of the offline motion library: checks a motion file as the SDK's
 * load would read it, compiles it into the image the board would receive,
 * and writes it again as a UTF-16 file in canonical form. No board and no
 * board library are needed.
 *
 * Build it against an installed SDK:
 *   cmake -S examples/motion -B build/motion -DCMAKE_PREFIX_PATH=/where/it/is
 *   cmake --build build/motion && build/motion/koltra2_motion_host examples/wave.txt copy.txt
 * or with pkg-config:
 *   cc motion.c $(pkg-config --cflags --libs koltra2-motion) -Wl,-rpath,/where/it/is/lib
 */
#include <stdio.h>

#include "koltra2_motion.h"

/* Prints why a call failed, and frees the text. */
static int failed(const char* call, int result, char* error) {
    fprintf(stderr, "%s: %s: %s\n", call, koltra2_motion_result_name(result),
            error != NULL ? error : "");
    koltra2_motion_free_text(error);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s MOTION_FILE COPY\n", argv[0]);
        return 2;
    }
    char* error = NULL;

    /* The checker's report: the verdict and the findings, as JSON. */
    char* report = NULL;
    int result = koltra2_motion_check_file(argv[1], &report, NULL, &error);
    if (result != KOLTRA2_MOTION_OK) {
        return failed("koltra2_motion_check_file", result, error);
    }
    fputs(report, stdout);
    koltra2_motion_free_text(report);

    koltra2_motion* motion = NULL;
    result = koltra2_motion_read(argv[1], &motion, &error);
    if (result != KOLTRA2_MOTION_OK) {
        return failed("koltra2_motion_read", result, error);
    }
    unsigned char* image = NULL;
    size_t length = 0;
    result = koltra2_motion_compile(motion, &image, &length, NULL, &error);
    if (result == KOLTRA2_MOTION_OK) {
        printf("image: %lu bytes, beginning with 0x%02X\n", (unsigned long)length, image[0]);
        koltra2_motion_free_bytes(image);
    } else {
        /* A file the library refuses: the report above said why. */
        failed("koltra2_motion_compile", result, error);
    }
    result = koltra2_motion_write(motion, argv[2], "{\"encoding\": \"utf16\"}", &error);
    koltra2_motion_free(motion);
    if (result != KOLTRA2_MOTION_OK) {
        return failed("koltra2_motion_write", result, error);
    }
    printf("written: %s\n", argv[2]);
    return 0;
}
