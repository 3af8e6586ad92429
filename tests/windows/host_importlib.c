/*
 * A C host that links KOLTRA2_SDK.dll through its import library and the
 * public header, as a host built with the SDK does. It links only when the
 * import library carries the __stdcall names the header declares; each call
 * it imports is the one GetProcAddress finds under the plain name; and calls
 * made in a loop keep the stack balanced, which they would not if the caller
 * and the DLL disagreed on who pops the arguments.
 *
 * Exit code 0 when every check passed.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>

#include "KOLTRA2_SDK.h"
#include "zqsim.h"

static int failures;

static void Check(int ok, const char* what, int line) {
    if (!ok) {
        printf("FAILED (line %d): %s\n", line, what);
        ++failures;
    }
}
#define CHECK(condition) Check((condition) != 0, #condition, __LINE__)

typedef void (*AnyCall)(void);

static int Same(HMODULE sdk, const char* name, AnyCall imported) {
    return (AnyCall)GetProcAddress(sdk, name) == imported;
}

int main(void) {
    HMODULE sdk = GetModuleHandleW(L"KOLTRA2_SDK.dll");
    int i;
    CHECK(sdk != NULL);
    CHECK(Same(sdk, "KOLTRA2_LoadMotion", (AnyCall)KOLTRA2_LoadMotion));
    CHECK(Same(sdk, "KOLTRA2_PlayMotion", (AnyCall)KOLTRA2_PlayMotion));
    CHECK(Same(sdk, "KOLTRA2_StopMotion", (AnyCall)KOLTRA2_StopMotion));
    CHECK(Same(sdk, "KOLTRA2_CancelMotion", (AnyCall)KOLTRA2_CancelMotion));
    CHECK(Same(sdk, "KOLTRA2_GetStatus", (AnyCall)KOLTRA2_GetStatus));
    CHECK(Same(sdk, "KOLTRA2_GetValue", (AnyCall)KOLTRA2_GetValue));
    CHECK(Same(sdk, "KOLTRA2_SetValue", (AnyCall)KOLTRA2_SetValue));
    CHECK(Same(sdk, "KOLTRA2_ServoPower", (AnyCall)KOLTRA2_ServoPower));

    zqsimReset();
    zqsimSetStrict(1);
    for (i = 0; i < 200; ++i) {
        CHECK(KOLTRA2_SetValue((unsigned int)i, i * 3) == KOLTRA2_OK);
        CHECK(KOLTRA2_GetValue(i) == i * 3);
        CHECK(KOLTRA2_GetStatus() == KOLTRA2_OK);
        CHECK(KOLTRA2_LoadMotion(L"") == KOLTRA2_ERR_FILE);
    }
    CHECK(KOLTRA2_ServoPower(1) == KOLTRA2_OK);
    CHECK(KOLTRA2_GetValue(252) == 1);
    CHECK(KOLTRA2_CancelMotion() == KOLTRA2_OK);
    CHECK(zqsimLinkOpen() == 0);
    CHECK(zqsimViolations() == 0);

    if (failures != 0) {
        printf("%d check(s) failed\n", failures);
        return 1;
    }
    printf("all checks passed\n");
    return 0;
}
