# The Linux packages, as their users get them: the .tar.gz unpacked, or the
# Debian packages checked by lintian and installed with dpkg -i into a root
# of their own with an empty package database; then the installed tree's
# checks (installed_tree.cmake). The run-time package is also installed
# alone, under a host built against the others, and dpkg-shlibdeps says
# what a host's package depends on.
#
#   cmake <installed_tree.cmake's arguments> -DKIND=tgz|deb -DPACKAGES=...
#         -DLIBDIR=... -DDPKG=... -DDPKG_SHLIBDEPS=... -DLINTIAN=...
#         -DWORK_DIR=... -P linux_package_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/tests/install/installed_tree.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

if(KIND STREQUAL "tgz")
    file(GLOB archive ${PACKAGES}/koltra2-sdk-${VERSION}-*.tar.gz)
    run(${CMAKE_COMMAND} -E chdir ${WORK_DIR} ${CMAKE_COMMAND} -E tar xzf ${archive})
    # One folder, which is an install prefix.
    file(GLOB prefix LIST_DIRECTORIES true ${WORK_DIR}/koltra2-sdk-${VERSION}-*)
    check_installed_tree(${prefix} ${LIBDIR} ${WORK_DIR})
    file(REMOVE_RECURSE ${WORK_DIR})
    return()
endif()

if(NOT LINTIAN)
    message(FATAL_ERROR "no lintian, which checks the Debian packages (Debian package lintian)")
endif()
run(${DPKG} --print-architecture)
string(STRIP "${run_output}" architecture)
set(runtime libkoltra2-sdk${VERSION_MAJOR})
set(motion libkoltra2-motion${VERSION_MAJOR})
set(this_version "(= ${VERSION})")
# Each package: its architecture, section, and what its Depends must and
# must not hold (regular expressions).
set(package_rows
    "${runtime}|${architecture}|libs|^libc6 \\(>= [^)]+\\)(, [a-z0-9.+-]+ \\([^)]+\\))*$|koltra2|zqlib"
    "${motion}|${architecture}|libs|^libc6 \\(>= [^)]+\\)(, [a-z0-9.+-]+ \\([^)]+\\))*$|koltra2|zqlib"
    "libkoltra2-sdk-dev|${architecture}|libdevel|^${runtime} \\(= ${VERSION}\\), ${motion} \\(= ${VERSION}\\), koltra2-zqsim \\(= ${VERSION}\\)$|python"
    "koltra2-zqsim|${architecture}|devel|^libc6 \\(>= |koltra2|sdk"
    "koltra2|${architecture}|devel|^${runtime} \\(= ${VERSION}\\), libc6 \\(>= |zqsim|zqlib"
    "python3-koltra2|all|python|^python3, ${runtime} \\(= ${VERSION}\\), ${motion} \\(= ${VERSION}\\)$|zqsim|zqlib")

set(debs "")
foreach(row IN LISTS package_rows)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 package)
    list(GET row 1 arch)
    list(GET row 2 section)
    list(GET row 3 depends)
    list(SUBLIST row 4 -1 never)
    set(deb ${PACKAGES}/${package}_${VERSION}_${arch}.deb)
    if(NOT EXISTS ${deb})
        message(FATAL_ERROR "no package ${deb}")
    endif()
    list(APPEND debs ${deb})

    # What apt and dpkg show of the package.
    foreach(field "Package=^${package}$" "Version=^${VERSION}$" "Architecture=^${arch}$"
                  "Maintainer=^[^<]+ <[^@>]+@[^>]+>$" "Section=^${section}$" "Depends=${depends}"
                  "Source=^koltra2-sdk$" "Description=KOLTRA2")
        string(REGEX MATCH "^[^=]+" name "${field}")
        string(REGEX REPLACE "^[^=]+=" "" pattern "${field}")
        run(dpkg-deb --field ${deb} ${name})
        string(STRIP "${run_output}" value)
        if(NOT value MATCHES "${pattern}")
            message(FATAL_ERROR "${deb}: ${name} is '${value}'")
        endif()
        foreach(word IN LISTS never)
            if(name STREQUAL "Depends" AND value MATCHES "${word}")
                message(FATAL_ERROR "${deb}: Depends names ${word}: ${value}")
            endif()
        endforeach()
    endforeach()

    # lintian: no error and no warning; what it would warn of and is meant
    # is overridden in the package, each with its reason; the notes that
    # remain are in packaging/debian/lintian-info.md.
    execute_process(COMMAND ${LINTIAN} --no-cfg ${deb} RESULT_VARIABLE result
                    OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX MATCHALL "(^|\n)[EW]: [^\n]+" tags "${out}")
    if(tags OR NOT result EQUAL 0)
        message(FATAL_ERROR "lintian on ${deb} (${result}):\n${out}")
    endif()
endforeach()

# The run-time packages: the shlibs line that hosts' packages depend by, and
# the loader's cache renewed by dpkg's ldconfig trigger, with no script.
foreach(library "${runtime}|libKOLTRA2_SDK" "${motion}|libkoltra2_motion")
    string(REPLACE "|" ";" library "${library}")
    list(GET library 0 package)
    list(GET library 1 soname)
    set(control ${WORK_DIR}/${package}_control)
    file(MAKE_DIRECTORY ${control})
    run(dpkg-deb --control ${PACKAGES}/${package}_${VERSION}_${architecture}.deb ${control})
    file(READ ${control}/shlibs shlibs)
    file(READ ${control}/triggers triggers)
    file(STRINGS ${control}/symbols symbols_head LIMIT_COUNT 1)
    if(NOT symbols_head STREQUAL "${soname}.so.${VERSION_MAJOR} ${package} #MINVER#")
        message(FATAL_ERROR "${package}'s symbols file begins '${symbols_head}'")
    endif()
    if(NOT shlibs STREQUAL "${soname} ${VERSION_MAJOR} ${package} (>= ${VERSION})\n"
       OR NOT triggers MATCHES "^activate-noawait ldconfig\n$")
        message(FATAL_ERROR "${package}'s shlibs:\n${shlibs}\ntriggers:\n${triggers}")
    endif()
    foreach(script preinst postinst prerm postrm)
        if(EXISTS ${control}/${script})
            message(FATAL_ERROR "${package} has a ${script} script")
        endif()
    endforeach()
endforeach()

# dpkg -i into an empty root: the dependencies (libc6, ...) are the running
# system's, which the root's empty database does not know; the maintainer
# scripts, if any, would run outside the root, which has no shell.
function(make_root root)
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/var/lib/dpkg/info ${root}/var/lib/dpkg/updates
         ${root}/var/lib/dpkg/triggers)
    file(TOUCH ${root}/var/lib/dpkg/status ${root}/var/lib/dpkg/available)
endfunction()
set(root ${WORK_DIR}/root)
make_root(${root})
set(dpkg_in_root ${DPKG} --root=${root} --force-script-chrootless)
run(${dpkg_in_root} --force-depends -i ${debs})
foreach(row IN LISTS package_rows)
    string(REGEX MATCH "^[^|]+" package "${row}")
    run(${dpkg_in_root} --status ${package})
    if(NOT run_output MATCHES "Status: install ok installed")
        message(FATAL_ERROR "${package} not installed:\n${run_output}")
    endif()
endforeach()
run(${dpkg_in_root} --listfiles koltra2-zqsim)
if(NOT run_output MATCHES "\n/usr/${LIBDIR}/koltra2/sim/libzqlib.so\n")
    message(FATAL_ERROR "koltra2-zqsim's files:\n${run_output}")
endif()

# The pkg-config files name /usr, so that the simulated board's rpath is a
# plain path, through no pkgconfig/../..
foreach(pc koltra2-sdk koltra2-zqsim koltra2-motion)
    file(STRINGS ${root}/usr/${LIBDIR}/pkgconfig/${pc}.pc prefix_line REGEX "^prefix=")
    if(NOT prefix_line STREQUAL "prefix=/usr")
        message(FATAL_ERROR "${pc}.pc of the Debian packages: ${prefix_line}")
    endif()
endforeach()
check_installed_tree(${root}/usr ${LIBDIR} ${WORK_DIR})

# A host's own package: dpkg-shlibdeps, given the run-time package's files,
# finds that the SDK-only host needs it and nothing else of ours.
set(host ${WORK_DIR}/hosts/cmake/koltra2_host)
set(runtime_files ${WORK_DIR}/runtime_files)
run(dpkg-deb --raw-extract ${PACKAGES}/${runtime}_${VERSION}_${architecture}.deb ${runtime_files})
file(MAKE_DIRECTORY ${WORK_DIR}/host_package/debian)
file(WRITE ${WORK_DIR}/host_package/debian/control "")
run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/host_package ${DPKG_SHLIBDEPS} -O -S${runtime_files}
    ${host})
if(NOT run_output MATCHES "shlibs:Depends=[^\n]*${runtime} \\(>= ${VERSION}\\)"
   OR run_output MATCHES "zqlib|zqsim|koltra2-sdk-dev")
    message(FATAL_ERROR "dpkg-shlibdeps on ${host}:\n${run_output}")
endif()

# Removing them leaves none of their files behind.
run(${dpkg_in_root} --force-depends --purge libkoltra2-sdk-dev koltra2-zqsim koltra2
    python3-koltra2 ${motion} ${runtime})
file(GLOB_RECURSE left LIST_DIRECTORIES false ${root}/usr/*)
if(left)
    message(FATAL_ERROR "left after removal: ${left}")
endif()

# The run-time package alone, under that host: it drives the board's own
# library, and nothing else of ours is installed.
set(runtime_root ${WORK_DIR}/runtime_root)
make_root(${runtime_root})
run(${DPKG} --root=${runtime_root} --force-script-chrootless --force-depends -i
    ${PACKAGES}/${runtime}_${VERSION}_${architecture}.deb)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${runtime_root}/usr
     ${runtime_root}/usr/*)
list(SORT installed)
set(expected ${LIBDIR}/libKOLTRA2_SDK.so.${VERSION_MAJOR} ${LIBDIR}/libKOLTRA2_SDK.so.${VERSION}
             share/doc/${runtime}/changelog.gz share/doc/${runtime}/copyright)
list(SORT expected)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "${runtime} installs: ${installed}")
endif()
get_filename_component(vendor_dir ${VENDOR_ZQLIB} DIRECTORY)
set(log ${WORK_DIR}/vendor_zqlib.log)
file(REMOVE ${log})
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${runtime_root}/usr/${LIBDIR}:${vendor_dir}
    KOLTRA2_VENDOR_ZQLIB_LOG=${log} ${host} ${MOTION})
check_vendor_log(${log} TRUE "${host} on ${runtime} alone")
file(REMOVE_RECURSE ${WORK_DIR})
