# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

# A Debian package's synopsis is the first line of its own description
# (cmake/Packaging.cmake); CPack would put the project's summary before it,
# which the description's own first line then repeats, unless the summary is
# CPack's default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")

# The run-time package's dependencies, as dpkg-shlibdeps reads them from the
# built library. The board library it needs is found in the build's
# simulated board, which is no package's: nothing depends on one.
# So are the motion library's.
include(${CPACK_KOLTRA2_SDK_FILE_SETTING})
foreach(koltra2_part "RUNTIME;${KOLTRA2_SDK_FILE}" "MOTION;${KOLTRA2_MOTION_FILE}")
    list(GET koltra2_part 0 koltra2_component)
    list(GET koltra2_part 1 koltra2_file)
    if(koltra2_file STREQUAL "")
        continue()
    endif()
    file(REMOVE_RECURSE ${CPACK_KOLTRA2_WORK_DIR})
    file(MAKE_DIRECTORY ${CPACK_KOLTRA2_WORK_DIR}/debian)
    file(WRITE ${CPACK_KOLTRA2_WORK_DIR}/debian/control "")
    execute_process(COMMAND ${CPACK_KOLTRA2_DPKG_SHLIBDEPS} -l${CPACK_KOLTRA2_SIM_BUILD_DIR}
                            --ignore-missing-info -O ${koltra2_file}
                    WORKING_DIRECTORY ${CPACK_KOLTRA2_WORK_DIR}
                    RESULT_VARIABLE koltra2_result OUTPUT_VARIABLE koltra2_output
                    ERROR_VARIABLE koltra2_errors)
    if(NOT koltra2_result EQUAL 0 OR NOT koltra2_output MATCHES "shlibs:Depends=([^\n]+)")
        message(FATAL_ERROR "dpkg-shlibdeps on ${koltra2_file} failed (${koltra2_result}):\n"
                            "${koltra2_output}${koltra2_errors}")
    endif()
    set(CPACK_DEBIAN_${koltra2_component}_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endforeach()
file(REMOVE_RECURSE ${CPACK_KOLTRA2_WORK_DIR})
