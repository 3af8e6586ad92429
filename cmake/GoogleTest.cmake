# GoogleTest for every folder's tests, found once for the whole build.
# A cross build finds no GoogleTest for its target: it builds Debian's
# GoogleTest sources with the cross compiler instead.
if(CMAKE_CROSSCOMPILING)
    set(KOLTRA2_GTEST_SOURCE_DIR /usr/src/googletest
        CACHE PATH "GoogleTest sources, built with the cross compiler")
    if(NOT EXISTS ${KOLTRA2_GTEST_SOURCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "no GoogleTest sources in ${KOLTRA2_GTEST_SOURCE_DIR} "
                            "(Debian package googletest)")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${KOLTRA2_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest
                     EXCLUDE_FROM_ALL SYSTEM)
    # The emulator sets itself up (a Wine prefix) at build time, so that
    # listing the tests, which runs each program, does not wait for it.
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        add_custom_target(koltra2_emulator_ready ALL COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR}
                          COMMENT "Preparing the emulator for the test programs" VERBATIM)
    endif()
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)
# Listing a program's tests runs it; under an emulator that takes longer.
set(KOLTRA2_TEST_DISCOVERY_TIMEOUT 60)

