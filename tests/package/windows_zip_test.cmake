# The Windows ZIP, as a Windows developer gets it: made by cpack, unpacked,
# and a C host built from examples/host with the MinGW compiler but linked
# through the MSVC-style import library KOLTRA2_SDK.lib, then run under Wine
# with the DLLs copied beside it, as the README says. The host's import
# table must name the calls by their plain names, which the DLL exports:
# an import library that kept the stdcall decorations (_Name@N) in the
# import names would link, and fail at the first call.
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

foreach(packed bin/KOLTRA2_SDK.dll bin/koltra2.exe bin/sim/zqlib.dll lib/KOLTRA2_SDK.dll.a
               lib/KOLTRA2_SDK.lib lib/sim/zqlib.dll.a include/KOLTRA2_SDK.h
               include/koltra2/sim/zqsim.h include/koltra2/sim/zqlib.h
               lib/cmake/KOLTRA2_SDK/KOLTRA2_SDKConfig.cmake
               share/doc/KOLTRA2_SDK/examples/wave.txt share/doc/KOLTRA2_SDK/examples/host/host.c)
    if(NOT EXISTS ${release}/${packed})
        message(FATAL_ERROR "not in the ZIP: ${packed}")
    endif()
endforeach()
file(GLOB_RECURSE board_libraries RELATIVE ${release} ${release}/*zqlib*.dll)
if(NOT board_libraries STREQUAL "bin/sim/zqlib.dll")
    message(FATAL_ERROR "board libraries in the ZIP: ${board_libraries}")
endif()
run(${EMULATOR} ${FILE_VERSION} ${release}/bin/KOLTRA2_SDK.dll KOLTRA2_SDK.dll)

# Two hosts from the one source, both through KOLTRA2_SDK.lib: one for a real
# board, one for the simulated board (its back door through zqlib.dll.a).
set(examples ${release}/share/doc/KOLTRA2_SDK/examples)
set(sdk_only ${WORK_DIR}/sdk_only/koltra2_host.exe)
set(simulated ${WORK_DIR}/simulated/koltra2_host.exe)
file(MAKE_DIRECTORY ${WORK_DIR}/sdk_only ${WORK_DIR}/simulated)
set(compile ${C_COMPILER} -std=c11 -Wall -Wextra -Werror -static-libgcc -I${release}/include
            ${examples}/host/host.c)
run(${compile} -o ${sdk_only} ${release}/lib/KOLTRA2_SDK.lib)
run(${compile} -DKOLTRA2_HOST_SIMULATED_BOARD -I${release}/include/koltra2/sim -o ${simulated}
    ${release}/lib/KOLTRA2_SDK.lib ${release}/lib/sim/zqlib.dll.a)

file(STRINGS ${SOURCE_DIR}/tests/exports.txt exported)
foreach(host ${sdk_only} ${simulated})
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

file(COPY ${VENDOR_ZQLIB} DESTINATION ${WORK_DIR}/sdk_only)
run(${CMAKE_COMMAND} -E chdir ${examples} ${EMULATOR} ${sdk_only} wave.txt)
check_vendor_log(${log} TRUE "${sdk_only} with a vendor's zqlib.dll beside it")
file(REMOVE_RECURSE ${WORK_DIR})
