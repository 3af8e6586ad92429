# The SDK's version has one home: the version macros of the public header.
# The project's version, and with it the shared library's file names, the
# packages and the Windows version resources, is read from there.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../include/KOLTRA2_SDK.h koltra2_version_lines
     REGEX "^#define KOLTRA2_SDK_VERSION_[A-Z]+ ")
foreach(part MAJOR MINOR PATCH STRING)
    if(NOT koltra2_version_lines MATCHES "#define KOLTRA2_SDK_VERSION_${part} ([0-9]+|\"[^\"]*\")")
        message(FATAL_ERROR "include/KOLTRA2_SDK.h: no KOLTRA2_SDK_VERSION_${part}")
    endif()
    set(koltra2_version_${part} ${CMAKE_MATCH_1})
endforeach()
set(KOLTRA2_VERSION ${koltra2_version_MAJOR}.${koltra2_version_MINOR}.${koltra2_version_PATCH})
if(NOT koltra2_version_STRING STREQUAL "\"${KOLTRA2_VERSION}\"")
    message(FATAL_ERROR "include/KOLTRA2_SDK.h: KOLTRA2_SDK_VERSION_STRING is "
                        "${koltra2_version_STRING}, the numbers say \"${KOLTRA2_VERSION}\"")
endif()

# The copyright notice has one home too, the licence at the root: the
# version resources, the Debian copyright files and the Windows README take
# it from there.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../LICENSE koltra2_copyright_lines REGEX "^Copyright \\(c\\) ")
if(NOT koltra2_copyright_lines MATCHES "^Copyright \\(c\\) ([0-9][0-9, -]*[0-9]) (.+)$")
    message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEARS HOLDER\"")
endif()
set(KOLTRA2_COPYRIGHT_YEARS ${CMAKE_MATCH_1})
set(KOLTRA2_COPYRIGHT_HOLDER ${CMAKE_MATCH_2})
set(KOLTRA2_COPYRIGHT "${koltra2_copyright_lines}")
set(KOLTRA2_LEGAL_COPYRIGHT "${KOLTRA2_COPYRIGHT}. MIT License.")

# koltra2_version_resource(TARGET DESCRIPTION): gives a Windows DLL or
# program a version resource with the project's version, which Explorer shows
# and GetFileVersionInfoW reads.
function(koltra2_version_resource target description)
    if(NOT WIN32)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(KOLTRA2_RESOURCE_FILE_TYPE VFT_APP)
        set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
    else()
        set(KOLTRA2_RESOURCE_FILE_TYPE VFT_DLL)
        set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set(KOLTRA2_RESOURCE_DESCRIPTION "${description}")
    set(KOLTRA2_RESOURCE_NAME ${name})
    set(KOLTRA2_RESOURCE_FILE_NAME ${name}${suffix})
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in ${resource} @ONLY)
    target_sources(${target} PRIVATE ${resource})
endfunction()
