# The run-time package and the tool installed, the simulated board not:
# `koltra2 load` says which package to install, and names --board real only
# where the system has a board library of its own (the vendor's stand-in on
# LD_LIBRARY_PATH), which that run then drives. No message names the build
# tree.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DMOTION=... -DVENDOR_ZQLIB=...
#         -DSIM_PACKAGE=... -P without_simulator.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
foreach(component runtime tool)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                            --component ${component}
                    RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "installing the ${component} component failed")
    endif()
endforeach()
file(GLOB_RECURSE simulators ${prefix}/*zqlib*)
if(simulators)
    message(FATAL_ERROR "the runtime and tool components install a board library: ${simulators}")
endif()

get_filename_component(vendor_dir ${VENDOR_ZQLIB} DIRECTORY)
# Each case: LD_LIBRARY_PATH for the run, the status it ends with (0 or
# not), and what its standard error must and must not hold (regular
# expressions, with no | or ;).
set(cases
    "none|fail|install the package ${SIM_PACKAGE}, which holds the simulated board|--board real"
    "vendor|fail|install the package ${SIM_PACKAGE}.*. or, to drive the board library the system has \\(${vendor_dir}/libzqlib.so\\), run with --board real|^$"
    "vendor --board real|ok|^$|^$")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 setup)
    list(GET case 1 ending)
    list(GET case 2 must)
    list(GET case 3 never)
    set(env_args --unset=LD_LIBRARY_PATH --unset=KOLTRA2_BOARD)
    if(setup MATCHES "^vendor")
        set(env_args LD_LIBRARY_PATH=${vendor_dir} KOLTRA2_VENDOR_ZQLIB_LOG=${WORK_DIR}/vendor.log
            --unset=KOLTRA2_BOARD)
    endif()
    set(extra "")
    if(setup MATCHES "--board real")
        set(extra --board real)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env_args} ${prefix}/bin/koltra2 load ${MOTION}
                            ${extra}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(where "koltra2 load (${setup}): status ${result}\n${out}${err}")
    if((ending STREQUAL "ok") AND NOT result EQUAL 0)
        message(FATAL_ERROR "${where}")
    elseif((ending STREQUAL "fail") AND result EQUAL 0)
        message(FATAL_ERROR "expected a failure: ${where}")
    endif()
    if(ending STREQUAL "fail" AND NOT err MATCHES "${must}")
        message(FATAL_ERROR "no '${must}' in ${where}")
    endif()
    if(NOT never STREQUAL "^$" AND err MATCHES "${never}")
        message(FATAL_ERROR "'${never}' in ${where}")
    endif()
    # The prefix lies in the build folder: the build's own libraries and
    # programs are what must not be named.
    foreach(build_path ${BUILD_DIR}/lib/ ${BUILD_DIR}/bin/ ${BUILD_DIR}/zqsim/ ${BUILD_DIR}/src/
                       ${BUILD_DIR}/tools/)
        string(FIND "${err}" "${build_path}" build_named)
        if(NOT build_named EQUAL -1)
            message(FATAL_ERROR "the message names the build tree's ${build_path}: ${where}")
        endif()
    endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
