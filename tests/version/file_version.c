/*
 * Reads a Windows file's version resource the way Explorer and a host do
 * (GetFileVersionInfo, VerQueryValue) and checks it against the version the
 * public header declares.
 *
 *   file_version FILE ORIGINAL_FILENAME
 *
 * Exit code 0 when the fixed version numbers, the FileVersion and
 * ProductVersion strings and the original file name are all as expected,
 * the company and the copyright are the licence's (KOLTRA2_COPYRIGHT_HOLDER
 * and KOLTRA2_LEGAL_COPYRIGHT, set by the build), and the file has a description and the product's
 * name.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "KOLTRA2_SDK.h"

static int failures;

/* The string `name` of the resource; NULL, counted as a failure, when it
 * has none or an empty one. */
static const char* StringValue(const void* info, const char* name) {
    char path[64];
    char* value = NULL;
    UINT length = 0;
    snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
    if (!VerQueryValueA(info, path, (void**)&value, &length) || value == NULL || *value == '\0') {
        printf("FAILED: no %s\n", name);
        ++failures;
        return NULL;
    }
    return value;
}

static void CheckString(const void* info, const char* name, const char* expected) {
    const char* value = StringValue(info, name);
    if (value != NULL && strcmp(value, expected) != 0) {
        printf("FAILED: %s is \"%s\", expected \"%s\"\n", name, value, expected);
        ++failures;
    }
}

int main(int argc, char** argv) {
    DWORD size;
    void* info;
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;

    if (argc != 3) {
        fprintf(stderr, "usage: file_version FILE ORIGINAL_FILENAME\n");
        return 2;
    }
    size = GetFileVersionInfoSizeA(argv[1], NULL);
    if (size == 0) {
        printf("FAILED: %s has no version resource\n", argv[1]);
        return 1;
    }
    info = malloc(size);
    if (info == NULL || !GetFileVersionInfoA(argv[1], 0, size, info)) {
        printf("FAILED: cannot read the version resource of %s\n", argv[1]);
        return 1;
    }
    if (!VerQueryValueA(info, "\\", (void**)&fixed, &length) || fixed == NULL) {
        printf("FAILED: no fixed file information\n");
        ++failures;
    } else if (HIWORD(fixed->dwFileVersionMS) != KOLTRA2_SDK_VERSION_MAJOR ||
               LOWORD(fixed->dwFileVersionMS) != KOLTRA2_SDK_VERSION_MINOR ||
               HIWORD(fixed->dwFileVersionLS) != KOLTRA2_SDK_VERSION_PATCH ||
               fixed->dwProductVersionMS != fixed->dwFileVersionMS ||
               fixed->dwProductVersionLS != fixed->dwFileVersionLS) {
        printf("FAILED: file version %u.%u.%u, product version %u.%u.%u, expected %s\n",
               HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
               HIWORD(fixed->dwFileVersionLS), HIWORD(fixed->dwProductVersionMS),
               LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
               KOLTRA2_SDK_VERSION_STRING);
        ++failures;
    }
    CheckString(info, "FileVersion", KOLTRA2_SDK_VERSION_STRING);
    CheckString(info, "ProductVersion", KOLTRA2_SDK_VERSION_STRING);
    CheckString(info, "OriginalFilename", argv[2]);
    CheckString(info, "ProductName", "KOLTRA2 SDK");
    CheckString(info, "CompanyName", KOLTRA2_COPYRIGHT_HOLDER);
    CheckString(info, "LegalCopyright", KOLTRA2_LEGAL_COPYRIGHT);
    StringValue(info, "FileDescription");
    free(info);
    if (failures == 0) {
        printf("%s: version %s\n", argv[2], KOLTRA2_SDK_VERSION_STRING);
    }
    return failures == 0 ? 0 : 1;
}
