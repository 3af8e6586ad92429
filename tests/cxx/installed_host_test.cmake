# Installs the build into a fresh prefix and builds the example C++ host
# against it through the CMake package, as C++17, then runs it on the
# simulated board through the loader's path, as its users would: koltra2.hpp
# must be installed beside KOLTRA2_SDK.h.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DGENERATOR=...
#         -DCXX_COMPILER=... -DSIM_DIR=... -P installed_host_test.cmake

# run(): a command that must succeed, from the installed tree's checks.
include(${SOURCE_DIR}/tests/install/installed_tree.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/cpp -B ${WORK_DIR}/host -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${SIM_DIR}
    ${WORK_DIR}/host/koltra2_cpp_host ${SOURCE_DIR}/examples/wave.txt)
if(NOT run_output MATCHES "running: yes\nvariable 10: -5\nvariable 256: KOLTRA2_ERR_RANGE")
    message(FATAL_ERROR "the installed C++ host:\n${run_output}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
