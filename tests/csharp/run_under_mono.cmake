# Compiles examples/csharp/Koltra2.cs with Koltra2Test.cs and runs the
# program under Mono both ways the README gives for Linux: Mono finding the
# SDK for "KOLTRA2_SDK.dll" as libKOLTRA2_SDK.so on the loader's path, and
# the program's .config mapping it to the library's soname, as a host does
# with the run-time package alone. The simulated board's back door is mapped
# to the simulated board the SDK of the build finds.
#
#   cmake -DMCS=... -DMONO=... -DSOURCE_DIR=... -DWORK_DIR=... -DSDK_DIR=...
#         -DSDK_SONAME=... -DSIMULATED_BOARD=... -P run_under_mono.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT MCS OR NOT MONO)
    message(FATAL_ERROR "no mcs or mono, which compile and run the C# declarations "
                        "(Debian packages mono-mcs, mono-runtime)")
endif()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    message(STATUS "${out}")
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${command}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/scratch)
set(program ${WORK_DIR}/Koltra2Test.exe)
run(${MCS} -warnaserror -out:${program} ${SOURCE_DIR}/examples/csharp/Koltra2.cs
    ${CMAKE_CURRENT_LIST_DIR}/Koltra2Test.cs)
get_filename_component(board_dir ${SIMULATED_BOARD} DIRECTORY)

# On the loader's path.
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${SDK_DIR}:${board_dir}
    ${MONO} ${program} ${SOURCE_DIR}/examples ${WORK_DIR}/scratch)

# Through the program's .config, where the loader finds the run-time
# library alone (as the run-time package has it), without the link.
file(MAKE_DIRECTORY ${WORK_DIR}/runtime)
file(COPY ${SDK_DIR}/${SDK_SONAME} DESTINATION ${WORK_DIR}/runtime FOLLOW_SYMLINK_CHAIN)
file(GLOB link ${WORK_DIR}/runtime/*.so)
if(link)
    message(FATAL_ERROR "the run-time folder holds a link: ${link}")
endif()
file(WRITE ${program}.config
"<configuration>
  <dllmap dll=\"KOLTRA2_SDK.dll\" target=\"${SDK_SONAME}\"/>
  <dllmap dll=\"zqlib.dll\" target=\"${SIMULATED_BOARD}\"/>
</configuration>
")
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${WORK_DIR}/runtime
    ${MONO} ${program} ${SOURCE_DIR}/examples ${WORK_DIR}/scratch)
file(REMOVE_RECURSE ${WORK_DIR})
