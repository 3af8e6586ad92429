/*
 * A Windows host as the SDK's users write one: it loads KOLTRA2_SDK.dll with
 * LoadLibraryW, finds the eight calls by their plain names with
 * GetProcAddress, and drives the simulated board through them: loading a
 * UTF-16 and an ANSI motion file under names that are not ASCII, playing,
 * asking the status, stopping, cancelling, reading and writing variables and
 * switching servo power. What reached the board is read back through the
 * simulated board's back door.
 *
 * Runs in the current directory, where it makes a folder for its motion files.
 * Exit code 0 when every check passed.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "KOLTRA2_SDK.h"
#include "zqsim.h"

typedef int(KOLTRA2_CALL* LoadMotionCall)(const KOLTRA2_CHAR*);
typedef int(KOLTRA2_CALL* IntCall)(int);
typedef int(KOLTRA2_CALL* VoidCall)(void);
typedef short(KOLTRA2_CALL* GetValueCall)(int);
typedef int(KOLTRA2_CALL* SetValueCall)(unsigned int, int);

struct Sdk {
    HMODULE module;
    LoadMotionCall loadMotion;
    IntCall playMotion;
    VoidCall stopMotion;
    VoidCall cancelMotion;
    VoidCall getStatus;
    GetValueCall getValue;
    SetValueCall setValue;
    IntCall servoPower;
};

#define IMAGE_BASE 0x201A00u
#define CHUNK_SIZE 250

static int failures;

static void Check(int ok, const char* what, int line) {
    if (!ok) {
        printf("FAILED (line %d): %s\n", line, what);
        ++failures;
    }
}
#define CHECK(condition) Check((condition) != 0, #condition, __LINE__)

static void CheckInt(long long actual, long long expected, const char* what, int line) {
    if (actual != expected) {
        printf("FAILED (line %d): %s is %lld, expected %lld\n", line, what, actual, expected);
        ++failures;
    }
}
#define CHECK_EQ(actual, expected) CheckInt((actual), (expected), #actual, __LINE__)

/* The board's bytes at [address, address + length) equal `expected`. */
static void CheckBoard(unsigned int address, const unsigned char* expected, size_t length,
                       const char* what, int line) {
    static unsigned char board[4096];
    size_t i;
    if (length > sizeof board || zqsimReadBoard(address, board, length) != length) {
        Check(0, what, line);
        return;
    }
    for (i = 0; i < length; ++i) {
        if (board[i] != expected[i]) {
            printf("FAILED (line %d): %s: board byte 0x%X is %02X, expected %02X\n", line, what,
                   address + (unsigned int)i, board[i], expected[i]);
            ++failures;
            return;
        }
    }
}
#define CHECK_BOARD(address, expected, length) \
    CheckBoard((address), (expected), (length), #expected, __LINE__)

static FARPROC Find(HMODULE module, const char* name) {
    FARPROC call = GetProcAddress(module, name);
    if (call == NULL) {
        printf("FAILED: GetProcAddress(\"%s\") found nothing\n", name);
        ++failures;
    }
    return call;
}

/* GetProcAddress hands out a generic function pointer; each call is cast to
 * its own type through void (*)(void), which matches every function type. */
typedef void (*AnyCall)(void);

static int LoadSdk(struct Sdk* sdk) {
    memset(sdk, 0, sizeof *sdk);
    sdk->module = LoadLibraryW(L"KOLTRA2_SDK.dll");
    if (sdk->module == NULL) {
        printf("FAILED: LoadLibraryW(KOLTRA2_SDK.dll): error %lu\n", GetLastError());
        ++failures;
        return 0;
    }
    sdk->loadMotion = (LoadMotionCall)(AnyCall)Find(sdk->module, "KOLTRA2_LoadMotion");
    sdk->playMotion = (IntCall)(AnyCall)Find(sdk->module, "KOLTRA2_PlayMotion");
    sdk->stopMotion = (VoidCall)(AnyCall)Find(sdk->module, "KOLTRA2_StopMotion");
    sdk->cancelMotion = (VoidCall)(AnyCall)Find(sdk->module, "KOLTRA2_CancelMotion");
    sdk->getStatus = (VoidCall)(AnyCall)Find(sdk->module, "KOLTRA2_GetStatus");
    sdk->getValue = (GetValueCall)(AnyCall)Find(sdk->module, "KOLTRA2_GetValue");
    sdk->setValue = (SetValueCall)(AnyCall)Find(sdk->module, "KOLTRA2_SetValue");
    sdk->servoPower = (IntCall)(AnyCall)Find(sdk->module, "KOLTRA2_ServoPower");
    /* The decorated __stdcall names must not be exported besides. */
    CHECK(GetProcAddress(sdk->module, "KOLTRA2_LoadMotion@4") == NULL);
    CHECK(GetProcAddress(sdk->module, "_KOLTRA2_LoadMotion@4") == NULL);
    return sdk->loadMotion && sdk->playMotion && sdk->stopMotion && sdk->cancelMotion &&
           sdk->getStatus && sdk->getValue && sdk->setValue && sdk->servoPower;
}

/* ---- Motion files ---- */

static const wchar_t* const FOLDER = L"host_loadlibrary_files";
/* "動き_é.wnm": a UTF-16 name with characters outside any ANSI code page. */
static const wchar_t* const WORDN_NAME = L"host_loadlibrary_files\\\u52D5\u304D_\u00E9.wnm";
/* "café.v14", and the same name as bytes of the ANSI code page 1252. */
static const wchar_t* const V1R4_NAME = L"host_loadlibrary_files\\caf\u00E9.v14";
static const char V1R4_ANSI_NAME[] = "host_loadlibrary_files\\caf\xE9.v14";
static const wchar_t* const BAD_FORMAT_NAME = L"host_loadlibrary_files\\unknown.txt";

static int WriteBytes(const wchar_t* name, const void* bytes, DWORD length) {
    DWORD written = 0;
    HANDLE file =
        CreateFileW(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    WriteFile(file, bytes, length, &written, NULL);
    CloseHandle(file);
    return written == length;
}

/* Appends a pose line to `out`: _POSE:[time], a value list of 62 items
 * 0xVVVV (the parsers pass over the "0x" of each), then `tail` and CR LF. */
static size_t AppendPoseLine(char* out, size_t used, size_t capacity, int time, unsigned int first,
                             unsigned int step, const char* tail) {
    int k;
    used += (size_t)snprintf(out + used, capacity - used, "_POSE:[%d][", time);
    for (k = 0; k < 62 && used < capacity; ++k) {
        used += (size_t)snprintf(out + used, capacity - used, "%s0x%04X", k == 0 ? "" : ",",
                                 (first + step * (unsigned int)k) & 0xFFFFu);
    }
    if (used < capacity) {
        used += (size_t)snprintf(out + used, capacity - used, "]%s\r\n", tail);
    }
    return used < capacity ? used : capacity;
}

/* Four poses of the WORD_N format, linked by position: 0 -> 1, 1 -> 3 with a
 * loop back to 0, 2 ends, 3 -> 2. _ENABLE_AXIS 62 gives 61 axes, so each
 * pose's 62nd value stays 0. */
static const int WORDN_TIMES[4] = {20, 40, 250, 0};
static const unsigned int WORDN_VALUES[4] = {0x1234, 0x0102, 0xABCD, 0x0000};
static const char* const WORDN_LINKS[4] = {"[1][-1]", "[3][0]", "[-1][-1]", "[2][-1]"};
#define WORDN_LENGTH 531

/* Written as UTF-16LE with its mark, and a line of text (ignored by the
 * parser) that no ANSI code page holds. */
static int WriteWordNFile(void) {
    static const wchar_t COMMENT[] = L"\u52D5\u304D: host test motion\r\n";
    static char ascii[4096];
    static wchar_t text[4096];
    size_t used = 0, units = 0, i;
    int pose;
    used += (size_t)snprintf(ascii, sizeof ascii, "_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n");
    text[units++] = 0xFEFF; /* the mark FF FE */
    for (i = 0; i < used; ++i) {
        text[units++] = (wchar_t)ascii[i];
    }
    for (i = 0; COMMENT[i] != 0; ++i) {
        text[units++] = COMMENT[i];
    }
    used = (size_t)snprintf(ascii, sizeof ascii, "_ENABLE_AXIS:[62]\r\n");
    for (pose = 0; pose < 4; ++pose) {
        used = AppendPoseLine(ascii, used, sizeof ascii, WORDN_TIMES[pose], WORDN_VALUES[pose], 0,
                              WORDN_LINKS[pose]);
    }
    for (i = 0; i < used && units < sizeof text / sizeof text[0]; ++i) {
        text[units++] = (wchar_t)ascii[i];
    }
    return WriteBytes(WORDN_NAME, text, (DWORD)(units * sizeof(wchar_t)));
}

static void ExpectedWordNImage(unsigned char* image) {
    static const unsigned char STREAM[27] = {
        0x14, 0x1B, 0x1A, 0x20,                        /* pose 0, block at 0x201A1B */
        0x28, 0x99, 0x1A, 0x20, 0xFD, 0xF5, 0xFF,      /* pose 1, loop to pose 0 */
        0xFE, 0x05, 0x00,                              /* jump to pose 3 */
        0xEF, 0x17, 0x1B, 0x20, 0xFF,                  /* pose 2: 250 becomes 239; end */
        0x01, 0x95, 0x1B, 0x20, 0xFE, 0xF4, 0xFF, 0xFF /* pose 3: 0 becomes 1; to 2 */
    };
    int i, axis;
    memcpy(image, STREAM, sizeof STREAM);
    for (i = 0; i < 4; ++i) {
        unsigned char* block = image + sizeof STREAM + 126 * i;
        block[0] = 0x00;
        block[1] = 62;
        for (axis = 0; axis < 62; ++axis) {
            const unsigned int value = axis < 61 ? WORDN_VALUES[i] : 0;
            block[2 + 2 * axis] = (unsigned char)value;
            block[3 + 2 * axis] = (unsigned char)(value >> 8);
        }
    }
}

/* Five V1R4 nodes: the start, a pose (time 30, axis values 0x0800 plus the
 * axis number, flags 5), a variable operation, a condition that jumps back
 * to the pose, and the end. Written as bytes of code page 1252, with an é. */
#define V1R4_LENGTH 148

static int WriteV1R4File(void) {
    static char text[4096];
    size_t used = (size_t)snprintf(text, sizeof text,
                                   "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n"
                                   "caf\xE9 motion for the host test\r\n"
                                   "_ENABLE_AXIS:[62]\r\n"
                                   "_MOTION_INFO:[[start]][0][0][0][0][1][-1]\r\n"
                                   "_STARTMOT:\r\n"
                                   "_MOTION_INFO:[[pose]][0][0][0][0][2][-1]\r\n");
    used = AppendPoseLine(text, used, sizeof text, 30, 0x0800, 1, "[101]");
    used += (size_t)snprintf(text + used, sizeof text - used,
                             "_MOTION_INFO:[[add]][0][0][0][0][3][-1]\r\n"
                             "_VARCON:[10][1][-1]\r\n"
                             "_MOTION_INFO:[[test]][0][0][0][0][4][1]\r\n"
                             "_MIF:[10][2][5]\r\n"
                             "_MOTION_INFO:[[end]][0][0][0][0][-1][-1]\r\n"
                             "_ENDMOT:\r\n");
    return used < sizeof text && WriteBytes(V1R4_NAME, text, (DWORD)used);
}

static void ExpectedV1R4Image(unsigned char* image) {
    static const unsigned char STREAM[18] = {
        0x1E, 0x12, 0x1A, 0x20,                   /* the pose, block at 0x201A12 */
        0xFB, 0x01, 0x0A, 0xFF, 0xFF,             /* variable 10, operation 1, -1 */
        0xFC, 0x0A, 0x02, 0x05, 0x00, 0xF0, 0xFF, /* condition 10, 2, 5, back to the pose */
        0xFF, 0xFF                                /* the end node; the final end mark */
    };
    unsigned char* block = image + sizeof STREAM;
    int axis;
    memcpy(image, STREAM, sizeof STREAM);
    block[0] = 0x00;
    block[1] = 64;
    for (axis = 0; axis < 62; ++axis) {
        block[2 + 2 * axis] = (unsigned char)axis;
        block[3 + 2 * axis] = 0x08;
    }
    memcpy(block + 126, "\x05\x00\x00\x00", 4);
}

static void WriteMotionFiles(void) {
    static const char UNKNOWN[] = "_MOTION_FORMAT:[POSEDEF_V2]\r\n_POSE:[1][0x0001][-1][-1]\r\n";
    CreateDirectoryW(FOLDER, NULL);
    CHECK(WriteWordNFile());
    CHECK(WriteV1R4File());
    CHECK(WriteBytes(BAD_FORMAT_NAME, UNKNOWN, sizeof UNKNOWN - 1));
}

static void RemoveMotionFiles(void) {
    DeleteFileW(WORDN_NAME);
    DeleteFileW(V1R4_NAME);
    DeleteFileW(BAD_FORMAT_NAME);
    RemoveDirectoryW(FOLDER);
}

/* ---- The host's session ---- */

static int TraceHolds(const char* line) {
    size_t i;
    for (i = 0; i < zqsimTraceCount(); ++i) {
        if (strcmp(zqsimTraceLine(i), line) == 0) {
            return 1;
        }
    }
    return 0;
}

static void LoadBothFormats(const struct Sdk* sdk) {
    static unsigned char wordN[3 * CHUNK_SIZE];
    static unsigned char v1r4[V1R4_LENGTH];
    /* KOLTRA2_CHAR is wchar_t here: a Windows host passes its own wide text. */
    static const wchar_t missing[] = L"host_loadlibrary_files\\missing.wnm";
    wchar_t ansiName[sizeof V1R4_ANSI_NAME / 2 + 1];

    memset(wordN, 0, sizeof wordN);
    ExpectedWordNImage(wordN);
    ExpectedV1R4Image(v1r4);

    zqsimReset();
    zqsimSetStrict(1);
    CHECK_EQ(sdk->loadMotion(WORDN_NAME), KOLTRA2_OK);
    /* Three transfers of 250 bytes: the image, then the mirror's zeros. */
    CHECK_BOARD(IMAGE_BASE, wordN, sizeof wordN);

    /* A shorter image overwrites the first transfer only; the rest of that
     * transfer is what the mirror still held from the first load, and the
     * earlier image stays on the board beyond it. */
    CHECK_EQ(sdk->loadMotion(V1R4_NAME), KOLTRA2_OK);
    CHECK_BOARD(IMAGE_BASE, v1r4, V1R4_LENGTH);
    CHECK_BOARD(IMAGE_BASE + V1R4_LENGTH, wordN + V1R4_LENGTH, sizeof wordN - V1R4_LENGTH);

    /* A name given as ANSI bytes in place of UTF-16 text opens the same file
     * on the second attempt, through the system's ANSI code page. */
    zqsimReset();
    zqsimSetStrict(1);
    memset(ansiName, 0, sizeof ansiName);
    memcpy(ansiName, V1R4_ANSI_NAME, sizeof V1R4_ANSI_NAME);
    CHECK_EQ(sdk->loadMotion(ansiName), KOLTRA2_OK);
    CHECK_BOARD(IMAGE_BASE, v1r4, V1R4_LENGTH);

    zqsimReset();
    zqsimSetStrict(1);
    CHECK_EQ(sdk->loadMotion(missing), KOLTRA2_ERR_FILE);
    CHECK_EQ(sdk->loadMotion(L""), KOLTRA2_ERR_FILE);
    CHECK_EQ(sdk->loadMotion(BAD_FORMAT_NAME), KOLTRA2_ERR_FORMAT);
    {
        static const unsigned char zeros[CHUNK_SIZE];
        CHECK_BOARD(IMAGE_BASE, zeros, sizeof zeros);
    }
    CHECK_EQ(zqsimViolations(), 0);
}

static void DriveTheBoard(const struct Sdk* sdk) {
    static const unsigned char PLAY_NUMBER[] = {0x07, 0x00};
    static const unsigned char IMAGE_POINTER[] = {0x00, 0x1A, 0x20, 0x00};
    static const unsigned char ZERO[] = {0, 0, 0, 0};
    static const unsigned char ONE[] = {0x01, 0x00};
    static const unsigned char VARIABLE_12[] = {0x34, 0x12};

    zqsimReset();
    zqsimSetStrict(1);
    CHECK_EQ(sdk->getStatus(), KOLTRA2_OK);
    CHECK_EQ(sdk->loadMotion(WORDN_NAME), KOLTRA2_OK);
    CHECK_EQ(sdk->playMotion(0x10007), KOLTRA2_OK);
    CHECK_BOARD(0x200090, PLAY_NUMBER, 2);
    CHECK_BOARD(0x200080, IMAGE_POINTER, 4);
    CHECK_EQ(sdk->getStatus(), KOLTRA2_BUSY);
    CHECK_EQ(sdk->playMotion(1), KOLTRA2_BUSY);
    CHECK_EQ(sdk->loadMotion(V1R4_NAME), KOLTRA2_BUSY);

    CHECK_EQ(sdk->stopMotion(), KOLTRA2_OK);
    CHECK_BOARD(0x200090, ZERO, 2);
    CHECK_EQ(sdk->cancelMotion(), KOLTRA2_OK);
    CHECK_BOARD(0x200080, ZERO, 4);
    CHECK_BOARD(0x200184, ONE, 2);
    CHECK_EQ(sdk->getStatus(), KOLTRA2_OK);

    CHECK_EQ(sdk->setValue(12, 0x51234), KOLTRA2_OK);
    CHECK_BOARD(0x200818, VARIABLE_12, 2);
    CHECK_EQ(sdk->getValue(12), 0x1234);
    CHECK_EQ(sdk->setValue(255, -2), KOLTRA2_OK);
    CHECK_EQ(sdk->getValue(255), -2);
    CHECK_EQ(sdk->setValue(256, 1), KOLTRA2_ERR_RANGE);
    CHECK_EQ(sdk->getValue(256), 0);
    CHECK_EQ(sdk->getValue(-1), 0);

    CHECK_EQ(sdk->servoPower(5), KOLTRA2_OK);
    CHECK_BOARD(0x2009F8, ONE, 2);
    CHECK_EQ(sdk->getValue(252), 1);
    CHECK_EQ(sdk->servoPower(0), KOLTRA2_OK);
    CHECK_BOARD(0x2009F8, ZERO, 2);

    zqsimFailAllOpens(1);
    CHECK_EQ(sdk->getStatus(), KOLTRA2_ERR_COMM);
    CHECK_EQ(sdk->servoPower(1), KOLTRA2_ERR_COMM);
    CHECK_EQ(sdk->loadMotion(WORDN_NAME), KOLTRA2_ERR_COMM);
    zqsimFailAllOpens(0);

    CHECK_EQ(zqsimLinkOpen(), 0);
    CHECK_EQ(zqsimViolations(), 0);
}

/* The read-back tag is the library's only state: it starts at 1 whenever the
 * DLL is loaded, so the first read-back after loading uses tag 9. */
static void TagStartsAfresh(const struct Sdk* sdk) {
    zqsimReset();
    zqsimSetStrict(1);
    CHECK_EQ(sdk->getStatus(), KOLTRA2_OK);
    CHECK(TraceHolds("zqReadInit(0x200B00, 9)"));
    CHECK_EQ(zqsimViolations(), 0);
}

int main(void) {
    struct Sdk sdk;
    WriteMotionFiles();
    if (LoadSdk(&sdk)) {
        TagStartsAfresh(&sdk);
        LoadBothFormats(&sdk);
        DriveTheBoard(&sdk);
    }
    if (sdk.module != NULL) {
        CHECK(FreeLibrary(sdk.module));
    }
    if (LoadSdk(&sdk)) {
        TagStartsAfresh(&sdk);
        CHECK(FreeLibrary(sdk.module));
    }
    RemoveMotionFiles();
    if (failures != 0) {
        printf("%d check(s) failed\n", failures);
        return 1;
    }
    printf("all checks passed\n");
    return 0;
}
