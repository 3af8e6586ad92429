#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Loading and unloading the library run no work of its own: every
// notification is accepted and nothing else happens. The one byte of state,
// the read-back tag, is initialised statically.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
