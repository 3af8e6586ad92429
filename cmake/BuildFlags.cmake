# Flags for every target of the project.
#
# What the build makes holds none of its own folders: the source and build
# folders are written as relative paths into debug information and
# __FILE__, so that two builds of the same sources in different folders
# give the same bytes.
#
# Linux builds are hardened as Debian builds its packages (dpkg-buildflags
# with hardening=+all): the stack protector, format-string checks, the
# C library's fortified calls where the compiler optimizes (and no
# sanitizer intercepts them), and a read-only relocation table bound at
# load time. KOLTRA2_HARDENING_FLAGS lists them for the test that compares
# them with dpkg-buildflags' (tests/package/hardening.cmake).
if(NOT MSVC)
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                        -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()

set(KOLTRA2_HARDENING_FLAGS "")
if(NOT WIN32 AND NOT APPLE)
    set(KOLTRA2_HARDENING_COMPILE -fstack-protector-strong -Wformat -Werror=format-security)
    set(KOLTRA2_HARDENING_LINK -Wl,-z,relro -Wl,-z,now)
    add_compile_options(${KOLTRA2_HARDENING_COMPILE} -Wdate-time)
    if(NOT KOLTRA2_SANITIZE)
        add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
        list(APPEND KOLTRA2_HARDENING_COMPILE -D_FORTIFY_SOURCE=2)
    endif()
    add_link_options(${KOLTRA2_HARDENING_LINK})
    set(KOLTRA2_HARDENING_FLAGS ${KOLTRA2_HARDENING_COMPILE} -Wdate-time ${KOLTRA2_HARDENING_LINK})
endif()
