# Checks of an installed Linux tree, shared by the install test and the
# package tests: what lies where, that the installed tool runs, and which
# board each kind of host drives.
#
# Hosts are built with the C compiler given (Debian's default, whose linker
# drops with --as-needed a library that no object calls) against the tree,
# from examples/host and through the CMake package and pkg-config alike:
#   - SDK-only hosts link the SDK alone (KOLTRA2::SDK, pkg-config
#     koltra2-sdk), as a host for a real board does;
#   - simulator hosts link the simulated board as well (KOLTRA2::zqsim,
#     pkg-config koltra2-zqsim) and read it back through its back door;
#   - plain simulator hosts link it too but never call the back door: they
#     must run on the simulator all the same;
#   - a bundling host links the vendor's board library as well and finds it
#     beside itself (RUNPATH $ORIGIN), as an application that ships the
#     board's library does.
# They are built while the tree holds no board library but the simulator's,
# then run on each way of providing a board library that the README gives:
#   - none anywhere: the SDK-only hosts do not start, and the loader names
#     libzqlib.so; the simulator hosts run on the simulator;
#   - the vendor's library on LD_LIBRARY_PATH, copied beside the SDK, and in
#     the system's library folder (/usr/lib, laid over in a mount namespace
#     of the run alone): the SDK-only hosts drive it (its log shows the
#     calls), the simulator hosts still drive the simulator;
#   - beside the bundling host alone: that host drives it.
# Hosts of the motion library are built and run on the tree as well, with no
# board library at all (check_motion_hosts).
# VENDOR_ZQLIB is the stand-in for a vendor's libzqlib.so, which logs every
# call to the file named by KOLTRA2_VENDOR_ZQLIB_LOG.

# The Debian packages an install is made of, each with its documentation
# folder.
set(KOLTRA2_PACKAGES libkoltra2-sdk${VERSION_MAJOR} libkoltra2-motion${VERSION_MAJOR}
    libkoltra2-sdk-dev koltra2-zqsim koltra2 python3-koltra2)
set(KOLTRA2_DEV_DOC_DIR share/doc/libkoltra2-sdk-dev)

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
# nothing else of ours where a loader looks; each package's documentation
# folder with its copyright file, which holds the licence, and its
# changelog.
function(check_installed_layout prefix libdir)
    foreach(installed bin/koltra2 include/KOLTRA2_SDK.h include/koltra2/sim/zqsim.h
                      include/koltra2/sim/zqlib.h ${libdir}/libKOLTRA2_SDK.so
                      ${libdir}/libKOLTRA2_SDK.so.${VERSION_MAJOR}
                      ${libdir}/libKOLTRA2_SDK.so.${VERSION} ${libdir}/koltra2/sim/libzqlib.so
                      include/koltra2_motion.h ${libdir}/libkoltra2_motion.so
                      ${libdir}/libkoltra2_motion.so.${VERSION_MAJOR}
                      ${libdir}/libkoltra2_motion.so.${VERSION} ${libdir}/pkgconfig/koltra2-motion.pc
                      ${KOLTRA2_DEV_DOC_DIR}/docs/motion-model.md
                      ${KOLTRA2_DEV_DOC_DIR}/examples/motion/motion.c
                      ${libdir}/cmake/KOLTRA2_SDK/KOLTRA2_SDKConfig.cmake
                      ${libdir}/cmake/KOLTRA2_SDK/KOLTRA2_zqsimTargets.cmake
                      ${libdir}/pkgconfig/koltra2-sdk.pc ${libdir}/pkgconfig/koltra2-zqsim.pc
                      ${KOLTRA2_DEV_DOC_DIR}/examples/wave.txt
                      ${KOLTRA2_DEV_DOC_DIR}/docs/motion-files.md
                      ${KOLTRA2_DEV_DOC_DIR}/examples/host/host.c
                      ${KOLTRA2_DEV_DOC_DIR}/examples/host/CMakeLists.txt
                      share/doc/koltra2/docs/motion-files.md
                      share/man/man1/koltra2.1.gz share/bash-completion/completions/koltra2)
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
    list(FILTER in_libdir EXCLUDE REGEX "^lib(KOLTRA2_SDK|koltra2_motion)\\.so(\\.[0-9]+)*$")
    if(in_libdir)
        message(FATAL_ERROR "in ${libdir}/ beside the SDK: ${in_libdir}")
    endif()

    file(GLOB doc_dirs LIST_DIRECTORIES true RELATIVE ${prefix}/share/doc ${prefix}/share/doc/*)
    list(SORT doc_dirs)
    set(packages ${KOLTRA2_PACKAGES})
    list(SORT packages)
    if(NOT doc_dirs STREQUAL packages)
        message(FATAL_ERROR "documentation folders: ${doc_dirs}; expected one per package: "
                            "${packages}")
    endif()
    file(STRINGS ${SOURCE_DIR}/LICENSE license_lines REGEX ".")
    list(FILTER license_lines EXCLUDE REGEX "^(MIT License|Copyright )")
    foreach(package IN LISTS KOLTRA2_PACKAGES)
        set(doc ${prefix}/share/doc/${package})
        if(NOT EXISTS ${doc}/changelog.gz)
            message(FATAL_ERROR "${package}: no changelog.gz")
        endif()
        file(READ ${doc}/copyright copyright)
        if(NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
           OR NOT copyright MATCHES "\nFiles: \\*\nCopyright: [0-9]+ The KOLTRA2 SDK developers\nLicense: Expat\n")
            message(FATAL_ERROR "${package}'s copyright file:\n${copyright}")
        endif()
        foreach(line IN LISTS license_lines)
            string(FIND "${copyright}" "\n ${line}\n" at)
            if(at EQUAL -1)
                message(FATAL_ERROR "${package}'s copyright file lacks the licence's line '${line}'")
            endif()
        endforeach()
    endforeach()
endfunction()
# The installed tool, from where it lies: it drives the installed SDK and
# simulated board, not the build's.
function(check_installed_tool prefix libdir)
    run(${prefix}/bin/koltra2 load ${MOTION} play 1 status)
    if(NOT run_output MATCHES "status: KOLTRA2_BUSY")
        message(FATAL_ERROR "installed koltra2:\n${run_output}")
    endif()
    run(${prefix}/bin/koltra2 check ${MOTION})
    file(REAL_PATH ${prefix} real_prefix)
    run(${prefix}/bin/koltra2 info)
    if(NOT run_output MATCHES "info: SDK library ${real_prefix}/${libdir}/libKOLTRA2_SDK\\.so\\.${VERSION}\n"
       OR NOT run_output MATCHES "info: board library ${real_prefix}/${libdir}/koltra2/sim/libzqlib\\.so\n")
        message(FATAL_ERROR "installed koltra2 info:\n${run_output}")
    endif()
endfunction()

# Builds the hosts into work; sets hosts_sdk_only, hosts_simulated (those
# that read the simulator back), hosts_plain_simulated and host_bundling.
function(build_hosts prefix libdir work)
    set(host_source ${prefix}/${KOLTRA2_DEV_DOC_DIR}/examples/host)
    run(${CMAKE_COMMAND} -S ${host_source} -B ${work}/cmake -G ${GENERATOR}
        -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
    run(${CMAKE_COMMAND} --build ${work}/cmake)
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/plain_sim_host -B ${work}/cmake_plain
        -G ${GENERATOR} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
        -DCMAKE_BUILD_TYPE=Release -DHOST_SOURCE=${host_source}/host.c)
    run(${CMAKE_COMMAND} --build ${work}/cmake_plain)

    # pkg-config, without help from the build's paths; the SDK's own folder
    # comes from an rpath of the host's, as the README says. The files name
    # the prefix they were installed for (or, in an archive, their own
    # folder's): a tree looked at where it was not installed to is named so.
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/${libdir}/pkgconfig")
    run(${PKG_CONFIG} --define-variable=prefix=${prefix} --variable=libdir koltra2-sdk)
    string(STRIP "${run_output}" sdk_libdir)
    # The bundling host links the vendor's library too, kept whatever the
    # linker's default, and looks for it beside itself.
    get_filename_component(vendor_dir ${VENDOR_ZQLIB} DIRECTORY)
    set(bundling_libs -L${vendor_dir} -Wl,--push-state,--no-as-needed -lzqlib -Wl,--pop-state
                      "-Wl,-rpath,$ORIGIN")
    foreach(variant "sdk_only;;koltra2-sdk" "simulated;-DKOLTRA2_HOST_SIMULATED_BOARD;koltra2-sdk;koltra2-zqsim"
                    "plain_simulated;;koltra2-sdk;koltra2-zqsim" "bundling;;koltra2-sdk")
        list(POP_FRONT variant name define)
        run(${PKG_CONFIG} --define-variable=prefix=${prefix} --cflags ${variant})
        separate_arguments(cflags UNIX_COMMAND "${run_output}")
        run(${PKG_CONFIG} --define-variable=prefix=${prefix} --libs ${variant})
        separate_arguments(libs UNIX_COMMAND "${run_output}")
        if(name STREQUAL "bundling")
            file(MAKE_DIRECTORY ${work}/bundling)
            set(output ${work}/bundling/host)
            list(APPEND libs ${bundling_libs})
        else()
            set(output ${work}/pkgconfig_${name})
        endif()
        run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror ${define} ${cflags} ${host_source}/host.c
            -o ${output} ${libs} -Wl,-rpath,${sdk_libdir})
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
    set(hosts_plain_simulated ${work}/cmake_plain/koltra2_plain_sim_host
                              ${work}/pkgconfig_plain_simulated PARENT_SCOPE)
    set(host_bundling ${work}/bundling/host PARENT_SCOPE)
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

# A simulator host drives the simulator, and one that uses the back door
# reads its board back.
function(check_simulated_host host what)
    run_host(${host})
    if(NOT run_output MATCHES "KOLTRA2_CancelMotion +-> 0\n")
        message(FATAL_ERROR "${host}, ${what}:\n${run_output}")
    endif()
    if(host IN_LIST hosts_simulated AND NOT run_output MATCHES "simulated board 0x201A00: ")
        message(FATAL_ERROR "${host}, ${what}:\n${run_output}")
    endif()
    check_vendor_log($ENV{KOLTRA2_VENDOR_ZQLIB_LOG} FALSE "${host}, ${what}")
endfunction()

# Runs a host on the motion, where the board library lies: in the system's
# library folder when board_in_system_folder names a folder that holds one,
# else where the environment and the tree have it.
function(run_host host)
    if(board_in_system_folder)
        # /usr/lib with the board library laid over it, for this process
        # alone: a mount namespace of its own, private to it.
        run(unshare --mount sh -c
            "mount -t overlay overlay -o \"lowerdir=$1:/usr/lib\" /usr/lib && exec \"$2\" \"$3\""
            sh ${board_in_system_folder} ${host} ${MOTION})
    else()
        run(${host} ${MOTION})
    endif()
    set(run_output "${run_output}" PARENT_SCOPE)
endfunction()

function(run_hosts_on_boards prefix libdir work)
    set(log ${work}/vendor_zqlib.log)
    set(ENV{KOLTRA2_VENDOR_ZQLIB_LOG} ${log})
    unset(ENV{LD_LIBRARY_PATH})
    file(REMOVE ${log})
    set(simulator_hosts ${hosts_simulated} ${hosts_plain_simulated})

    foreach(host IN LISTS hosts_sdk_only host_bundling)
        execute_process(COMMAND ${host} ${MOTION} RESULT_VARIABLE result OUTPUT_VARIABLE out
                        ERROR_VARIABLE out)
        if(result EQUAL 0 OR NOT out MATCHES "libzqlib\\.so: cannot open shared object file")
            message(FATAL_ERROR "${host} with no board library (${result}): "
                                "expected the loader's error naming libzqlib.so\n${out}")
        endif()
    endforeach()
    foreach(host IN LISTS simulator_hosts)
        check_simulated_host(${host} "no board library")
    endforeach()
    check_vendor_log(${log} FALSE "no board library")

    # The system's folder is reached in a mount namespace, which needs root.
    execute_process(COMMAND unshare --mount true RESULT_VARIABLE result ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot lay a board library into /usr/lib for a run alone "
                            "(unshare --mount, as root): ${out}")
    endif()
    get_filename_component(vendor_dir ${VENDOR_ZQLIB} DIRECTORY)
    file(COPY ${VENDOR_ZQLIB} DESTINATION ${work}/system_folder)
    foreach(place "on LD_LIBRARY_PATH" "beside the SDK" "in the system's folder")
        set(board_in_system_folder "")
        if(place STREQUAL "on LD_LIBRARY_PATH")
            set(ENV{LD_LIBRARY_PATH} ${vendor_dir})
        elseif(place STREQUAL "beside the SDK")
            unset(ENV{LD_LIBRARY_PATH})
            file(COPY ${VENDOR_ZQLIB} DESTINATION ${prefix}/${libdir})
        else()
            file(REMOVE ${prefix}/${libdir}/libzqlib.so)
            set(board_in_system_folder ${work}/system_folder)
        endif()
        foreach(host IN LISTS hosts_sdk_only)
            run_host(${host})
            check_vendor_log(${log} TRUE "${host}, vendor's board library ${place}")
        endforeach()
        # A simulator host on LD_LIBRARY_PATH would get what the user asked
        # the loader for; it is run where the loader finds the vendor's
        # library by itself.
        if(NOT place STREQUAL "on LD_LIBRARY_PATH")
            foreach(host IN LISTS simulator_hosts)
                check_simulated_host(${host} "vendor's board library ${place}")
            endforeach()
        endif()
    endforeach()

    # Beside the host that links it, and nowhere else.
    set(board_in_system_folder "")
    file(COPY ${VENDOR_ZQLIB} DESTINATION ${work}/hosts/bundling)
    run_host(${host_bundling})
    check_vendor_log(${log} TRUE "${host_bundling}, vendor's board library beside it")
    unset(ENV{KOLTRA2_VENDOR_ZQLIB_LOG})
endfunction()

# Hosts of the motion library, built against the tree with the C compiler
# given, through the CMake package and pkg-config, and run with no board
# library anywhere: the example, which checks, compiles and writes a motion
# file, and two threads that read, compile and write different files at once.
function(check_motion_hosts prefix libdir work)
    set(example ${prefix}/${KOLTRA2_DEV_DOC_DIR}/examples/motion)
    run(${CMAKE_COMMAND} -S ${example} -B ${work}/motion_cmake -G ${GENERATOR}
        -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
    run(${CMAKE_COMMAND} --build ${work}/motion_cmake)
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/${libdir}/pkgconfig")
    run(${PKG_CONFIG} --define-variable=prefix=${prefix} --cflags --libs koltra2-motion)
    separate_arguments(flags UNIX_COMMAND "${run_output}")
    run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror ${example}/motion.c -o ${work}/motion_pkgconfig
        ${flags} -Wl,-rpath,${prefix}/${libdir})
    run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror -pthread
        ${SOURCE_DIR}/tests/motion_c/motion_threads.c -o ${work}/motion_threads ${flags}
        -Wl,-rpath,${prefix}/${libdir})
    unset(ENV{LD_LIBRARY_PATH})
    foreach(host ${work}/motion_cmake/koltra2_motion_host ${work}/motion_pkgconfig)
        run(${host} ${MOTION} ${work}/copy.txt)
        if(NOT run_output MATCHES "\"result\": \"KOLTRA2_OK\"" OR NOT run_output MATCHES "image: ")
            message(FATAL_ERROR "${host}:\n${run_output}")
        endif()
        file(READ ${work}/copy.txt copy HEX)
        if(NOT copy MATCHES "^fffe5f004d004f00")
            message(FATAL_ERROR "${host} wrote no UTF-16 motion file: ${copy}")
        endif()
    endforeach()
    file(MAKE_DIRECTORY ${work}/threads)
    get_filename_component(motions ${MOTION} DIRECTORY)
    run(${work}/motion_threads ${MOTION} ${motions}/sway_wordn_utf16.txt ${work}/threads)
endfunction()

# Everything above, on the tree installed at prefix.
function(check_installed_tree prefix libdir work)
    check_installed_layout(${prefix} ${libdir})
    check_installed_tool(${prefix} ${libdir})
    build_hosts(${prefix} ${libdir} ${work}/hosts)
    run_hosts_on_boards(${prefix} ${libdir} ${work})
    check_motion_hosts(${prefix} ${libdir} ${work}/motion)
endfunction()
