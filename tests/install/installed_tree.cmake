# Checks of an installed Linux tree, shared by the install test and the
# package tests: what lies where, that the installed tool runs, and which
# board each kind of host drives.
#
# Four hosts are built from examples/host against the tree: two that link the
# SDK alone (through the CMake package and through pkg-config koltra2-sdk)
# and two that link the simulated board as well (KOLTRA2::zqsim, and
# pkg-config koltra2-sdk koltra2-zqsim). They are built while the tree holds
# no board library but the simulator's, then run
#   - with no board library anywhere: the SDK-only hosts do not start, and
#     the loader names libzqlib.so;
#   - with the vendor's board library on LD_LIBRARY_PATH, and again with it
#     copied beside the SDK: the SDK-only hosts drive it (its log shows the
#     calls), the simulator hosts still drive the simulator.
# VENDOR_ZQLIB is the stand-in for a vendor's libzqlib.so, which logs every
# call to the file named by KOLTRA2_VENDOR_ZQLIB_LOG.

# run(COMMAND...): runs a command that must succeed; its output lands in
# run_output.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${command}\n${out}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The layout: the SDK in lib/, the simulated board only in its own folder,
# nothing else of ours where a loader looks.
function(check_installed_layout prefix libdir)
    foreach(installed bin/koltra2 include/KOLTRA2_SDK.h include/koltra2/sim/zqsim.h
                      include/koltra2/sim/zqlib.h ${libdir}/libKOLTRA2_SDK.so
                      ${libdir}/libKOLTRA2_SDK.so.${VERSION_MAJOR}
                      ${libdir}/libKOLTRA2_SDK.so.${VERSION} ${libdir}/koltra2/sim/libzqlib.so
                      ${libdir}/koltra2/libkoltra2_serve.so
                      ${libdir}/cmake/KOLTRA2_SDK/KOLTRA2_SDKConfig.cmake
                      ${libdir}/pkgconfig/koltra2-sdk.pc ${libdir}/pkgconfig/koltra2-zqsim.pc
                      share/doc/KOLTRA2_SDK/examples/wave.txt
                      share/doc/KOLTRA2_SDK/motion-files.md
                      share/doc/KOLTRA2_SDK/examples/host/host.c
                      share/doc/KOLTRA2_SDK/examples/host/CMakeLists.txt
                      share/man/man1/koltra2.1 share/bash-completion/completions/koltra2)
        if(NOT EXISTS ${prefix}/${installed})
            message(FATAL_ERROR "not installed: ${installed}")
        endif()
    endforeach()
    file(GLOB_RECURSE board_libraries RELATIVE ${prefix} ${prefix}/*zqlib*.so*)
    if(NOT board_libraries STREQUAL "${libdir}/koltra2/sim/libzqlib.so")
        message(FATAL_ERROR "board libraries installed: ${board_libraries}; "
                            "expected only ${libdir}/koltra2/sim/libzqlib.so")
    endif()
    file(GLOB in_libdir LIST_DIRECTORIES false RELATIVE ${prefix}/${libdir} ${prefix}/${libdir}/*)
    list(FILTER in_libdir EXCLUDE REGEX "^libKOLTRA2_SDK\\.so(\\.[0-9]+)*$")
    if(in_libdir)
        message(FATAL_ERROR "in ${libdir}/ beside the SDK: ${in_libdir}")
    endif()
endfunction()

# The installed tool, from where it lies.
function(check_installed_tool prefix)
    run(${prefix}/bin/koltra2 load ${MOTION} play 1 status)
    if(NOT run_output MATCHES "status: KOLTRA2_BUSY")
        message(FATAL_ERROR "installed koltra2:\n${run_output}")
    endif()
    run(${prefix}/bin/koltra2 check ${MOTION})
endfunction()

# Builds the four hosts into work; sets hosts_sdk_only and hosts_simulated.
function(build_hosts prefix libdir work)
    set(host_source ${prefix}/share/doc/KOLTRA2_SDK/examples/host)
    run(${CMAKE_COMMAND} -S ${host_source} -B ${work}/cmake -G ${GENERATOR}
        -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
    run(${CMAKE_COMMAND} --build ${work}/cmake)

    # pkg-config, without help from the build's paths; the SDK's own folder
    # comes from an rpath of the host's, as the README says.
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/${libdir}/pkgconfig")
    run(${PKG_CONFIG} --variable=libdir koltra2-sdk)
    string(STRIP "${run_output}" sdk_libdir)
    foreach(variant "sdk_only;koltra2-sdk" "simulated;koltra2-sdk;koltra2-zqsim")
        list(POP_FRONT variant name)
        run(${PKG_CONFIG} --cflags ${variant})
        separate_arguments(cflags UNIX_COMMAND "${run_output}")
        run(${PKG_CONFIG} --libs ${variant})
        separate_arguments(libs UNIX_COMMAND "${run_output}")
        if(name STREQUAL "simulated")
            list(APPEND cflags -DKOLTRA2_HOST_SIMULATED_BOARD)
        endif()
        run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror ${cflags} ${host_source}/host.c
            -o ${work}/pkgconfig_${name} ${libs} -Wl,-rpath,${sdk_libdir})
    endforeach()

    set(sdk_only ${work}/cmake/koltra2_host ${work}/pkgconfig_sdk_only)
    # With RPATH rather than RUNPATH semantics, a simulator folder in an
    # SDK-only host's search path would reach the SDK's own board library.
    foreach(host IN LISTS sdk_only)
        file(READ_ELF ${host} RUNPATH runpath RPATH rpath)
        if("${runpath}${rpath}" MATCHES "koltra2/sim")
            message(FATAL_ERROR "${host}, linked with the SDK alone, searches "
                                "the simulated board's folder: ${runpath}${rpath}")
        endif()
    endforeach()
    set(hosts_sdk_only ${sdk_only} PARENT_SCOPE)
    set(hosts_simulated ${work}/cmake/koltra2_sim_host ${work}/pkgconfig_simulated PARENT_SCOPE)
endfunction()

# The vendor's board library must have seen the calls (or none, when
# expect_calls is FALSE).
function(check_vendor_log log expect_calls what)
    if(EXISTS ${log})
        file(READ ${log} calls)
    else()
        set(calls "")
    endif()
    if(expect_calls AND NOT calls MATCHES "zqOpen 6498 4096 256 511\n")
        message(FATAL_ERROR "${what}: the vendor's board library saw no link open:\n${calls}")
    elseif(NOT expect_calls AND NOT calls STREQUAL "")
        message(FATAL_ERROR "${what}: the vendor's board library was called:\n${calls}")
    endif()
    file(REMOVE ${log})
endfunction()

# A simulator host drives the simulator and reads its board back.
function(check_simulated_host host what)
    run(${host} ${MOTION})
    if(NOT run_output MATCHES "simulated board 0x201A00: ")
        message(FATAL_ERROR "${host}, ${what}:\n${run_output}")
    endif()
    check_vendor_log($ENV{KOLTRA2_VENDOR_ZQLIB_LOG} FALSE "${host}, ${what}")
endfunction()

function(run_hosts_on_boards prefix libdir work)
    set(log ${work}/vendor_zqlib.log)
    set(ENV{KOLTRA2_VENDOR_ZQLIB_LOG} ${log})
    unset(ENV{LD_LIBRARY_PATH})
    file(REMOVE ${log})

    foreach(host IN LISTS hosts_sdk_only)
        execute_process(COMMAND ${host} ${MOTION} RESULT_VARIABLE result OUTPUT_VARIABLE out
                        ERROR_VARIABLE out)
        if(result EQUAL 0 OR NOT out MATCHES "libzqlib\\.so: cannot open shared object file")
            message(FATAL_ERROR "${host} with no board library (${result}): "
                                "expected the loader's error naming libzqlib.so\n${out}")
        endif()
    endforeach()
    foreach(host IN LISTS hosts_simulated)
        check_simulated_host(${host} "no board library")
    endforeach()
    check_vendor_log(${log} FALSE "no board library")

    get_filename_component(vendor_dir ${VENDOR_ZQLIB} DIRECTORY)
    foreach(place "LD_LIBRARY_PATH" "beside the SDK")
        if(place STREQUAL "LD_LIBRARY_PATH")
            set(ENV{LD_LIBRARY_PATH} ${vendor_dir})
        else()
            unset(ENV{LD_LIBRARY_PATH})
            file(COPY ${VENDOR_ZQLIB} DESTINATION ${prefix}/${libdir})
        endif()
        foreach(host IN LISTS hosts_sdk_only)
            run(${host} ${MOTION})
            check_vendor_log(${log} TRUE "${host}, vendor's board library ${place}")
        endforeach()
        # A simulator host on LD_LIBRARY_PATH would get what the user asked
        # the loader for; it is run with the vendor's library beside the SDK.
        if(NOT place STREQUAL "LD_LIBRARY_PATH")
            foreach(host IN LISTS hosts_simulated)
                check_simulated_host(${host} "vendor's board library ${place}")
            endforeach()
        endif()
    endforeach()
    file(REMOVE ${prefix}/${libdir}/libzqlib.so)
    unset(ENV{KOLTRA2_VENDOR_ZQLIB_LOG})
endfunction()

# Everything above, on the tree installed at prefix.
function(check_installed_tree prefix libdir work)
    check_installed_layout(${prefix} ${libdir})
    check_installed_tool(${prefix})
    build_hosts(${prefix} ${libdir} ${work}/hosts)
    run_hosts_on_boards(${prefix} ${libdir} ${work})
endfunction()
