# The shipped files are hardened as Debian builds its packages: the flags
# dpkg-buildflags gives with hardening=+all are all among the build's
# (KOLTRA2_HARDENING_FLAGS, cmake/BuildFlags.cmake), and each file shows
# them as lintian looks for them: relocations read-only (GNU_RELRO) and
# bound at load (BIND_NOW), the stack protector's __stack_chk_fail, and the
# C library's fortified calls (__*_chk) in any file that calls a function
# that has one.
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

# Calls that the C library has a fortified twin of, as lintian lists them
# (the ones the project's code may reach).
set(fortifiable memcpy memmove memset strcpy strncpy strcat strncat sprintf snprintf vsprintf
    vsnprintf printf fprintf vfprintf read realpath fgets getcwd readlink)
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
    set(plain "")
    foreach(call IN LISTS fortifiable)
        if(elf MATCHES " UND ${call}(@[^ \n]*)?\n")
            list(APPEND plain ${call})
        endif()
    endforeach()
    if(plain AND NOT fortified)
        message(FATAL_ERROR "${file}: calls ${plain} and none of the fortified calls "
                            "(-D_FORTIFY_SOURCE=2)")
    endif()
endforeach()
