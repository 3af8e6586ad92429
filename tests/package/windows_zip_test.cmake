# The Windows ZIP, as a Windows developer gets it: made by cpack, unpacked,
# and checked for what a Windows SDK holds: README.txt and LICENSE.txt at the
# top, the binaries, headers, both import libraries and the .def, docs,
# examples and the Python package each in its folder, and complete version
# resources on every DLL and program, read under Wine as Windows reads them.
# Then C hosts are built from examples/host with the MinGW compiler, linked
# through the MSVC-style import library KOLTRA2_SDK.lib and through the
# MinGW one, and run under Wine with the DLLs copied beside them, as
# README.txt says, and with a vendor's zqlib.dll found on PATH. The host's
# import table must name the calls by their plain names, which the DLL
# exports: an import library that kept the stdcall decorations (_Name@N) in
# the import names would link, and fail at the first call.
#
#   cmake -DCPACK=... -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=...
#         -DVERSION=... -DC_COMPILER=... -DOBJDUMP=... -DEMULATOR=...
#         -DVENDOR_ZQLIB=... -DFILE_VERSION=... -P windows_zip_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/tests/install/installed_tree.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run(${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -G ZIP -B ${WORK_DIR}/packages)
set(zip ${WORK_DIR}/packages/koltra2-sdk-${VERSION}-win32.zip)
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/unpacked ${CMAKE_COMMAND} -E tar xf ${zip})
set(release ${WORK_DIR}/unpacked/koltra2-sdk-${VERSION}-win32)

# The top holds these and nothing else.
file(GLOB top RELATIVE ${release} ${release}/*)
list(SORT top)
set(expected_top LICENSE.txt README.txt bin docs examples include lib python)
if(NOT top STREQUAL expected_top)
    message(FATAL_ERROR "the ZIP's top: ${top}; expected ${expected_top}")
endif()
foreach(packed bin/KOLTRA2_SDK.dll bin/koltra2.exe bin/sim/zqlib.dll lib/KOLTRA2_SDK.dll.a
               lib/KOLTRA2_SDK.lib lib/KOLTRA2_SDK.def lib/sim/zqlib.dll.a include/KOLTRA2_SDK.h
               bin/koltra2_motion.dll lib/koltra2_motion.lib lib/koltra2_motion.dll.a
               lib/koltra2_motion.def include/koltra2_motion.h docs/motion-model.md
               examples/motion/motion.c
               include/koltra2.hpp include/koltra2/sim/zqsim.h include/koltra2/sim/zqlib.h
               lib/cmake/KOLTRA2_SDK/KOLTRA2_SDKConfig.cmake
               lib/cmake/KOLTRA2_SDK/KOLTRA2_zqsimTargets.cmake lib/pkgconfig/koltra2-sdk.pc
               docs/motion-files.md docs/troubleshooting.md examples/wave.txt
               examples/host/host.c examples/csharp/Koltra2.cs python/koltra2/__init__.py
               python/koltra2/_installed.py)
    if(NOT EXISTS ${release}/${packed})
        message(FATAL_ERROR "not in the ZIP: ${packed}")
    endif()
endforeach()
file(GLOB_RECURSE board_libraries RELATIVE ${release} ${release}/*zqlib*.dll)
if(NOT board_libraries STREQUAL "bin/sim/zqlib.dll")
    message(FATAL_ERROR "board libraries in the ZIP: ${board_libraries}")
endif()
# README.txt and LICENSE.txt in Windows' lines; the licence is the
# repository's; the .def is the one the import libraries come from.
file(READ ${release}/LICENSE.txt license HEX)
file(READ ${SOURCE_DIR}/LICENSE source_license HEX)
string(REPLACE "0a" "0d0a" source_license "${source_license}")
if(NOT license STREQUAL source_license)
    message(FATAL_ERROR "LICENSE.txt is not the repository's LICENSE in CR LF lines")
endif()
# In the hexadecimal of ASCII text, "0a" stands for a line feed alone.
file(READ ${release}/README.txt readme_bytes HEX)
string(REGEX MATCHALL "0a" line_feeds "${readme_bytes}")
string(REGEX MATCHALL "0d0a" line_ends "${readme_bytes}")
list(LENGTH line_feeds line_feeds)
list(LENGTH line_ends line_ends)
# It names the release's own folder in the build lines.
file(READ ${release}/README.txt readme)
string(FIND "${readme}" "koltra2-sdk-${VERSION}-win32\\lib\\KOLTRA2_SDK.lib" msvc_line)
if(NOT line_ends EQUAL line_feeds OR msvc_line EQUAL -1)
    message(FATAL_ERROR "README.txt (${line_ends} of ${line_feeds} lines in CR LF):\n${readme}")
endif()
file(READ ${release}/lib/KOLTRA2_SDK.def def)
file(READ ${SOURCE_DIR}/src/KOLTRA2_SDK.def source_def)
if(NOT def STREQUAL source_def)
    message(FATAL_ERROR "lib/KOLTRA2_SDK.def is not src/KOLTRA2_SDK.def")
endif()

# Every DLL and program carries the whole version resource; beside the
# tool, the control center's HTTP library, Debian's libmicrohttpd built as a
# DLL, with its licence (LGPL 2.1 or later), which the tool imports by name.
file(GLOB_RECURSE binaries RELATIVE ${release} ${release}/*.dll ${release}/*.exe)
list(SORT binaries)
if(NOT binaries STREQUAL "bin/KOLTRA2_SDK.dll;bin/koltra2.exe;bin/koltra2_motion.dll;bin/libmicrohttpd-12.dll;bin/sim/zqlib.dll")
    message(FATAL_ERROR "binaries in the ZIP: ${binaries}")
endif()
file(READ ${release}/bin/libmicrohttpd-COPYING.txt microhttpd_license)
if(NOT microhttpd_license MATCHES "GNU LESSER GENERAL PUBLIC LICENSE")
    message(FATAL_ERROR "bin/libmicrohttpd-COPYING.txt is not the LGPL")
endif()
run(${OBJDUMP} -p ${release}/bin/koltra2.exe)
if(NOT run_output MATCHES "DLL Name: libmicrohttpd-12\\.dll")
    message(FATAL_ERROR "koltra2.exe does not import libmicrohttpd-12.dll:\n${run_output}")
endif()
list(REMOVE_ITEM binaries bin/libmicrohttpd-12.dll)
foreach(binary IN LISTS binaries)
    get_filename_component(name ${binary} NAME)
    run(${EMULATOR} ${FILE_VERSION} ${release}/${binary} ${name})
endforeach()

# Hosts from the one source: two through KOLTRA2_SDK.lib, one for a real
# board, one for the simulated board (its back door through zqlib.dll.a),
# and one through the MinGW import library.
set(examples ${release}/examples)
set(sdk_only ${WORK_DIR}/sdk_only/koltra2_host.exe)
set(simulated ${WORK_DIR}/simulated/koltra2_host.exe)
set(mingw ${WORK_DIR}/mingw/koltra2_host.exe)
file(MAKE_DIRECTORY ${WORK_DIR}/sdk_only ${WORK_DIR}/simulated ${WORK_DIR}/mingw)
set(compile ${C_COMPILER} -std=c11 -Wall -Wextra -Werror -static-libgcc -I${release}/include
            ${examples}/host/host.c)
run(${compile} -o ${sdk_only} ${release}/lib/KOLTRA2_SDK.lib)
run(${compile} -DKOLTRA2_HOST_SIMULATED_BOARD -I${release}/include/koltra2/sim -o ${simulated}
    ${release}/lib/KOLTRA2_SDK.lib ${release}/lib/sim/zqlib.dll.a)
run(${compile} -o ${mingw} ${release}/lib/KOLTRA2_SDK.dll.a)

file(STRINGS ${SOURCE_DIR}/tests/exports.txt exported)
foreach(host ${sdk_only} ${simulated} ${mingw})
    run(${OBJDUMP} -p ${host})
    string(REGEX MATCH "DLL Name: KOLTRA2_SDK\\.dll\n[^\n]*\n(([ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[^\n]+\n)+)"
           table "${run_output}")
    string(REGEX MATCHALL "[^ \t\n]+\n" imported "${CMAKE_MATCH_1}")
    string(STRIP "${imported}" imported)
    string(REPLACE "\n" "" imported "${imported}")
    if(NOT imported)
        message(FATAL_ERROR "${host} imports nothing from KOLTRA2_SDK.dll:\n${run_output}")
    endif()
    foreach(name IN LISTS imported)
        if(NOT name IN_LIST exported)
            message(FATAL_ERROR "${host} imports '${name}' from KOLTRA2_SDK.dll, "
                                "which exports only: ${exported}")
        endif()
    endforeach()
endforeach()

# Hosts of the motion library, through either import library, with its DLL
# beside them and no board library anywhere: the example checks, compiles
# and writes a motion file, and two threads read, compile and write
# different files at once. Their import tables name the calls the .def lists.
set(EXPECTED ${release}/lib/koltra2_motion.def)
include(${SOURCE_DIR}/tests/export_names.cmake)
set(motion_exports ${expected})
set(motion_compile ${C_COMPILER} -std=c11 -Wall -Wextra -Werror -static-libgcc -I${release}/include)
foreach(library koltra2_motion.lib koltra2_motion.dll.a)
    set(folder ${WORK_DIR}/motion_${library})
    file(MAKE_DIRECTORY ${folder} ${folder}/threads)
    run(${motion_compile} ${examples}/motion/motion.c -o ${folder}/motion.exe
        ${release}/lib/${library})
    run(${motion_compile} -static -pthread ${SOURCE_DIR}/tests/motion_c/motion_threads.c
        -o ${folder}/motion_threads.exe ${release}/lib/${library})
    run(${OBJDUMP} -p ${folder}/motion.exe)
    string(REGEX MATCH "DLL Name: koltra2_motion\\.dll\n[^\n]*\n(([ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[^\n]+\n)+)"
           table "${run_output}")
    string(REGEX MATCHALL "[^ \t\n]+\n" imported "${CMAKE_MATCH_1}")
    string(REPLACE "\n" "" imported "${imported}")
    if(NOT imported)
        message(FATAL_ERROR "${folder}/motion.exe imports nothing from koltra2_motion.dll:\n${run_output}")
    endif()
    foreach(name IN LISTS imported)
        if(NOT name IN_LIST motion_exports)
            message(FATAL_ERROR "${folder}/motion.exe imports '${name}', which the DLL does not export")
        endif()
    endforeach()
    file(COPY ${release}/bin/koltra2_motion.dll DESTINATION ${folder})
    run(${CMAKE_COMMAND} -E chdir ${examples} ${EMULATOR} ${folder}/motion.exe wave.txt
        ${folder}/copy.txt)
    if(NOT run_output MATCHES "\"result\": \"KOLTRA2_OK\"" OR NOT run_output MATCHES "image: 562 bytes")
        message(FATAL_ERROR "${folder}/motion.exe:\n${run_output}")
    endif()
    file(READ ${folder}/copy.txt copy HEX)
    if(NOT copy MATCHES "^fffe5f004d004f00")
        message(FATAL_ERROR "${folder}/motion.exe wrote no UTF-16 motion file: ${copy}")
    endif()
    run(${CMAKE_COMMAND} -E chdir ${examples} ${EMULATOR} ${folder}/motion_threads.exe wave.txt
        sway_wordn_utf16.txt ${folder}/threads)
endforeach()

# The developer puts the DLLs beside the program: KOLTRA2_SDK.dll, and the
# board library, here the simulator's or a vendor's.
file(COPY ${release}/bin/KOLTRA2_SDK.dll DESTINATION ${WORK_DIR}/sdk_only)
file(COPY ${release}/bin/KOLTRA2_SDK.dll ${release}/bin/sim/zqlib.dll
     DESTINATION ${WORK_DIR}/simulated)
set(log ${WORK_DIR}/vendor_zqlib.log)
set(ENV{KOLTRA2_VENDOR_ZQLIB_LOG} ${log})

execute_process(COMMAND ${EMULATOR} ${sdk_only} wave.txt WORKING_DIRECTORY ${examples}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0 OR out MATCHES "KOLTRA2_LoadMotion")
    message(FATAL_ERROR "${sdk_only} ran without a board library (${result}):\n${out}")
endif()

run(${CMAKE_COMMAND} -E chdir ${examples} ${EMULATOR} ${simulated} wave.txt)
if(NOT run_output MATCHES "simulated board 0x201A00: ")
    message(FATAL_ERROR "${simulated}:\n${run_output}")
endif()
message(STATUS "host through KOLTRA2_SDK.lib on the simulated board:\n${run_output}")
check_vendor_log(${log} FALSE "${simulated}")

# The release's own tool finds the SDK beside it and the simulated board in
# its sim folder, and says which board it drives.
run(${CMAKE_COMMAND} -E chdir ${examples} ${EMULATOR} ${release}/bin/koltra2.exe load wave.txt
    status)
if(NOT run_output MATCHES "load wave.txt: KOLTRA2_OK" OR NOT run_output MATCHES "status: KOLTRA2_OK"
   OR NOT run_output MATCHES "board: simulated \\([^)]*[\\/]bin[\\/]sim[\\/]zqlib\\.dll\\)")
    message(FATAL_ERROR "the release's koltra2.exe:\n${run_output}")
endif()
run(${EMULATOR} ${release}/bin/koltra2.exe info)
if(NOT run_output MATCHES "SDK version ${VERSION}")
    message(FATAL_ERROR "the release's koltra2.exe info:\n${run_output}")
endif()

# A vendor's zqlib.dll on PATH (Wine's WINEPATH, in Windows' own form),
# then beside the program.
get_filename_component(vendor_dir ${VENDOR_ZQLIB} DIRECTORY)
string(REPLACE "/" "\\" vendor_dir_on_path "Z:${vendor_dir}")
file(COPY ${release}/bin/KOLTRA2_SDK.dll DESTINATION ${WORK_DIR}/mingw)
foreach(host ${sdk_only} ${mingw})
    run(${CMAKE_COMMAND} -E chdir ${examples} ${CMAKE_COMMAND} -E env
        "WINEPATH=${vendor_dir_on_path}" ${EMULATOR} ${host} wave.txt)
    check_vendor_log(${log} TRUE "${host} with a vendor's zqlib.dll on PATH")
endforeach()
file(COPY ${VENDOR_ZQLIB} DESTINATION ${WORK_DIR}/sdk_only)
run(${CMAKE_COMMAND} -E chdir ${examples} ${EMULATOR} ${sdk_only} wave.txt)
check_vendor_log(${log} TRUE "${sdk_only} with a vendor's zqlib.dll beside it")
file(REMOVE_RECURSE ${WORK_DIR})
