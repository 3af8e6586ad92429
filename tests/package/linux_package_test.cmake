# A Linux package, as its user gets it: the .tar.gz unpacked, or the .deb
# installed with dpkg -i into a root of its own with an empty package
# database; then the installed tree's checks (installed_tree.cmake).
#
#   cmake <installed_tree.cmake's arguments> -DKIND=tgz|deb -DPACKAGES=...
#         -DLIBDIR=... -DDPKG=... -DWORK_DIR=... -P linux_package_test.cmake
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

run(${DPKG} --print-architecture)
string(STRIP "${run_output}" architecture)
set(deb ${PACKAGES}/koltra2-sdk_${VERSION}_${architecture}.deb)
if(NOT EXISTS ${deb})
    message(FATAL_ERROR "no package ${deb}")
endif()

# What apt and dpkg show of the package.
foreach(field "Package=^koltra2-sdk$" "Version=^${VERSION}$" "Architecture=^${architecture}$"
              "Maintainer=^[^<]+ <[^@>]+@[^>]+>$" "Section=^devel$" "Depends=libc6 \\(>= "
              "Description=KOLTRA2")
    string(REGEX MATCH "^[^=]+" name "${field}")
    string(REGEX REPLACE "^[^=]+=" "" pattern "${field}")
    run(dpkg-deb --field ${deb} ${name})
    string(STRIP "${run_output}" value)
    if(NOT value MATCHES "${pattern}")
        message(FATAL_ERROR "${deb}: ${name} is '${value}'")
    endif()
endforeach()
run(dpkg-deb --field ${deb} Depends)
if(run_output MATCHES "zqlib|koltra2")
    message(FATAL_ERROR "${deb} depends on a board library: ${run_output}")
endif()

# dpkg -i into an empty root: the dependencies (libc6, ...) are the running
# system's, which the root's empty database does not know; the maintainer
# scripts run outside the root, which has no shell.
set(root ${WORK_DIR}/root)
file(MAKE_DIRECTORY ${root}/var/lib/dpkg/info ${root}/var/lib/dpkg/updates
     ${root}/var/lib/dpkg/triggers)
file(TOUCH ${root}/var/lib/dpkg/status ${root}/var/lib/dpkg/available)
set(dpkg_in_root ${DPKG} --root=${root} --force-script-chrootless)
run(${dpkg_in_root} --force-depends -i ${deb})
run(${dpkg_in_root} --status koltra2-sdk)
if(NOT run_output MATCHES "Status: install ok installed")
    message(FATAL_ERROR "koltra2-sdk not installed:\n${run_output}")
endif()
run(${dpkg_in_root} --listfiles koltra2-sdk)
if(NOT run_output MATCHES "\n/usr/${LIBDIR}/koltra2/sim/libzqlib.so\n")
    message(FATAL_ERROR "the package's files:\n${run_output}")
endif()

check_installed_tree(${root}/usr ${LIBDIR} ${WORK_DIR})

# Removing it leaves none of its files behind.
run(${dpkg_in_root} --force-depends --purge koltra2-sdk)
file(GLOB_RECURSE left LIST_DIRECTORIES false ${root}/usr/*)
if(left)
    message(FATAL_ERROR "left after removal: ${left}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
