# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE).

# An archive is unpacked anywhere: its pkg-config files find the prefix from
# their own folder (cmake/Install.cmake). A Debian package's name /usr.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(ENV{KOLTRA2_RELOCATABLE_PC} "")
else()
    set(ENV{KOLTRA2_RELOCATABLE_PC} 1)
endif()
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

# A Debian package's synopsis is the first line of its own description
# (cmake/Packaging.cmake); CPack would put the project's summary before it,
# which the description's own first line then repeats, unless the summary is
# CPack's default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")

# A package's dependencies as dpkg-shlibdeps reads them from built files. The
# board library the SDK needs is found in the build's simulated board, which
# is no package's: nothing depends on one. So are the motion library's.
function(koltra2_shlibdeps out)
    file(REMOVE_RECURSE ${CPACK_KOLTRA2_WORK_DIR})
    file(MAKE_DIRECTORY ${CPACK_KOLTRA2_WORK_DIR}/debian)
    file(WRITE ${CPACK_KOLTRA2_WORK_DIR}/debian/control "")
    execute_process(COMMAND ${CPACK_KOLTRA2_DPKG_SHLIBDEPS} -l${CPACK_KOLTRA2_SIM_BUILD_DIR}
                            --ignore-missing-info -O ${ARGN}
                    WORKING_DIRECTORY ${CPACK_KOLTRA2_WORK_DIR}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]+)")
        message(FATAL_ERROR "dpkg-shlibdeps on ${ARGN} failed (${result}):\n"
                            "${output}${errors}")
    endif()
    file(REMOVE_RECURSE ${CPACK_KOLTRA2_WORK_DIR})
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

include(${CPACK_KOLTRA2_SDK_FILE_SETTING})
koltra2_shlibdeps(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS ${KOLTRA2_SDK_FILE})
if(KOLTRA2_MOTION_FILE)
    koltra2_shlibdeps(CPACK_DEBIAN_MOTION_PACKAGE_DEPENDS ${KOLTRA2_MOTION_FILE})
endif()
if(KOLTRA2_TOOL_FILES)
    koltra2_shlibdeps(koltra2_tool_depends ${KOLTRA2_TOOL_FILES})
    string(APPEND CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS ", ${koltra2_tool_depends}")
endif()
