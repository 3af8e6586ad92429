# The shipped files are hardened as Debian builds its packages: the flags
# dpkg-buildflags gives with hardening=+all are all among the build's
# (KOLTRA2_HARDENING_FLAGS, cmake/BuildFlags.cmake), and each file shows
# them as lintian looks for them: relocations read-only (GNU_RELRO) and
# bound at load (BIND_NOW), the stack protector's __stack_chk_fail, and the
# C library's fortified calls (__*_chk).
#
#   cmake -DDPKG_BUILDFLAGS=... -DREADELF=... "-DFLAGS=..." "-DFILES=..."
#         -P hardening.cmake
cmake_minimum_required(VERSION 3.25)

set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${DPKG_BUILDFLAGS} --get ${kind} OUTPUT_VARIABLE debian
                    RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(debian UNIX_COMMAND "${debian}")
    foreach(flag IN LISTS debian)
        # The optimization, debug and file-name flags are the build type's.
        if(flag MATCHES "^-(O|g$|ffile-prefix-map|fdebug-prefix-map)")
            continue()
        endif()
        if(NOT flag IN_LIST FLAGS)
            message(FATAL_ERROR "dpkg-buildflags' ${kind} has ${flag}, which the build lacks "
                                "(it has: ${FLAGS})")
        endif()
    endforeach()
endforeach()

# The fortified calls: the compiler takes one where it can tell a buffer's
# size, which a file's code may never give it (lintian then says
# hardening-no-fortify-functions, as of the SDK: packaging/debian/lintian-info.md);
# so the set as a whole must show them.
set(fortified_files "")
foreach(file IN LISTS FILES)
    execute_process(COMMAND ${READELF} -dlW --dyn-syms ${file} OUTPUT_VARIABLE elf
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "readelf on ${file} failed")
    endif()
    if(NOT elf MATCHES "GNU_RELRO")
        message(FATAL_ERROR "${file}: no GNU_RELRO segment (-Wl,-z,relro)")
    endif()
    if(NOT elf MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT elf MATCHES "\\(BIND_NOW\\)")
        message(FATAL_ERROR "${file}: not bound at load (-Wl,-z,now)")
    endif()
    if(NOT elf MATCHES " UND __stack_chk_fail")
        message(FATAL_ERROR "${file}: no stack protector (-fstack-protector-strong)")
    endif()
    string(REGEX MATCHALL " UND __[a-z]+_chk" fortified "${elf}")
    list(REMOVE_ITEM fortified " UND __stack_chk")
    if(fortified)
        list(APPEND fortified_files ${file})
    endif()
endforeach()
if(NOT fortified_files)
    message(FATAL_ERROR "none of ${FILES} calls a fortified function (-D_FORTIFY_SOURCE=2)")
endif()
