/*
 * A host program on the KOLTRA2 SDK: loads a motion file onto the board,
 * switches servo power on, plays the motion, asks for the status, sets and
 * reads a variable, and cancels the motion. Each call's result is printed; the
 * program fails when one is not what it expects.
 *
 * Built as it stands, it links the SDK alone and drives whatever board
 * library the system provides: a real board's zqlib. Built with
 * KOLTRA2_HOST_SIMULATED_BOARD defined and linked with the simulated board
 * as well, it drives the simulator and reads board memory back through the
 * simulator's back door (zqsim.h) to show what arrived.
 *
 * Build both against an installed SDK (koltra2_host and koltra2_sim_host):
 *   cmake -S examples/host -B build/host -DCMAKE_PREFIX_PATH=/where/it/is
 *   cmake --build build/host && build/host/koltra2_sim_host examples/wave.txt
 * or with pkg-config:
 *   cc host.c $(pkg-config --cflags --libs koltra2-sdk) -Wl,-rpath,/where/it/is/lib
 *   cc -DKOLTRA2_HOST_SIMULATED_BOARD host.c \
 *       $(pkg-config --cflags --libs koltra2-sdk koltra2-zqsim) -Wl,-rpath,/where/it/is/lib
 */
#include <stdio.h>

#include "KOLTRA2_SDK.h"
#ifdef KOLTRA2_HOST_SIMULATED_BOARD
#include "zqsim.h"
#endif

static int failures = 0;

/* Prints a call's result and counts it when it is not the one expected. */
static void expect(const char* call, int result, int expected) {
    printf("%-26s -> %d%s\n", call, result, result == expected ? "" : "  (unexpected)");
    if (result != expected) {
        ++failures;
    }
}

int main(int argc, char** argv) {
    static const KOLTRA2_CHAR wave[] = KOLTRA2_TEXT("examples/wave.txt"); /* without an argument */
    KOLTRA2_CHAR name[520];
    size_t i;

    if (argc > 2) {
        fprintf(stderr, "usage: %s [MOTION_FILE]\n", argv[0]);
        return 2;
    }
    /* The library takes UTF-16 file names; this copies plain ASCII. */
    for (i = 0; argc == 2 && argv[1][i] != '\0' && i + 1 < sizeof name / sizeof name[0]; ++i) {
        name[i] = (KOLTRA2_CHAR)(unsigned char)argv[1][i];
    }
    name[i] = 0;

    expect("KOLTRA2_LoadMotion", KOLTRA2_LoadMotion(argc == 2 ? name : wave), KOLTRA2_OK);
    expect("KOLTRA2_ServoPower(1)", KOLTRA2_ServoPower(1), KOLTRA2_OK);
    expect("KOLTRA2_PlayMotion(1)", KOLTRA2_PlayMotion(1), KOLTRA2_OK);
    expect("KOLTRA2_GetStatus", KOLTRA2_GetStatus(), KOLTRA2_BUSY);
    expect("KOLTRA2_SetValue(10, -5)", KOLTRA2_SetValue(10, -5), KOLTRA2_OK);
    expect("KOLTRA2_GetValue(10)", KOLTRA2_GetValue(10), -5);
    expect("KOLTRA2_SetValue(256, 1)", KOLTRA2_SetValue(256, 1), KOLTRA2_ERR_RANGE);
    expect("KOLTRA2_CancelMotion", KOLTRA2_CancelMotion(), KOLTRA2_OK);
    expect("KOLTRA2_GetStatus", KOLTRA2_GetStatus(), KOLTRA2_OK);

#ifdef KOLTRA2_HOST_SIMULATED_BOARD
    {
        /* The simulated board's back door: what board memory now holds. */
        unsigned char image[4];
        unsigned char servo[2];
        zqsimReadBoard(0x201A00, image, sizeof image);
        zqsimReadBoard(0x2009F8, servo, sizeof servo);
        printf("simulated board 0x201A00: %02X %02X %02X %02X; servo power (variable 252): %d\n",
               image[0], image[1], image[2], image[3], servo[0] | servo[1] << 8);
        if (image[0] == 0 || servo[0] != 1) {
            ++failures;
        }
    }
#endif
    return failures == 0 ? 0 : 1;
}
