# Installs the build into a fresh prefix and checks the installed tree
# (installed_tree.cmake): its layout, the installed tool, and which board
# hosts built against it drive.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DGENERATOR=...
#         -DC_COMPILER=... -DPKG_CONFIG=... -DLIBDIR=... -DVERSION=...
#         -DVERSION_MAJOR=... -DVENDOR_ZQLIB=... -P install_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/installed_tree.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
# The pkg-config files name the prefix installed to.
file(STRINGS ${WORK_DIR}/prefix/${LIBDIR}/pkgconfig/koltra2-zqsim.pc prefix_line REGEX "^prefix=")
if(NOT prefix_line STREQUAL "prefix=${WORK_DIR}/prefix")
    message(FATAL_ERROR "koltra2-zqsim.pc installed to ${WORK_DIR}/prefix: ${prefix_line}")
endif()
check_installed_tree(${WORK_DIR}/prefix ${LIBDIR} ${WORK_DIR})
file(REMOVE_RECURSE ${WORK_DIR})
