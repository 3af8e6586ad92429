# Installs the build into a fresh prefix, then builds the example C host
# against the installed tree twice, through the CMake package and through
# pkg-config, and runs it and the installed koltra2 on the simulated board.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DGENERATOR=...
#         -DC_COMPILER=... -DPKG_CONFIG=... -P install_test.cmake

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${command}\n${out}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(motion ${SOURCE_DIR}/examples/wave.txt)
file(REMOVE_RECURSE ${WORK_DIR})

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed include/KOLTRA2_SDK.h include/zqsim.h bin/koltra2)
    if(NOT EXISTS ${prefix}/${installed})
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()

# The CMake package.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/host -B ${WORK_DIR}/host -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
run(${WORK_DIR}/host/koltra2_host ${motion})
message(STATUS "host built with find_package:\n${run_output}")

# pkg-config, run without help from the build's paths.
set(ENV{PKG_CONFIG_PATH} "")
file(GLOB pc_dirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
list(JOIN pc_dirs ":" pc_path)
set(ENV{PKG_CONFIG_LIBDIR} "${pc_path}")
run(${PKG_CONFIG} --cflags koltra2-sdk koltra2-zqsim)
string(STRIP "${run_output}" cflags)
run(${PKG_CONFIG} --libs koltra2-sdk koltra2-zqsim)
string(STRIP "${run_output}" libs)
run(${PKG_CONFIG} --variable=libdir koltra2-sdk)
string(STRIP "${run_output}" libdir)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror ${cflags} ${SOURCE_DIR}/examples/host/host.c
    -o ${WORK_DIR}/host_pkgconfig ${libs} -Wl,-rpath,${libdir})
run(${WORK_DIR}/host_pkgconfig ${motion})
message(STATUS "host built with pkg-config:\n${run_output}")

# The installed tool finds its libraries from where it lies.
run(${prefix}/bin/koltra2 load ${motion} play 1 status)
if(NOT run_output MATCHES "status: KOLTRA2_BUSY")
    message(FATAL_ERROR "installed koltra2:\n${run_output}")
endif()
run(${prefix}/bin/koltra2 check ${motion})
file(REMOVE_RECURSE ${WORK_DIR})
