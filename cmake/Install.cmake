# Installing the SDK: the public header and the library; the simulated
# board's library and headers in folders of their own (cmake/Layout.cmake);
# the koltra2 tool, the examples and the format reference; a CMake package
# (find_package(KOLTRA2_SDK) gives KOLTRA2::SDK, and KOLTRA2::zqsim where the
# simulated board is installed) and pkg-config files (koltra2-sdk,
# koltra2-zqsim). Every rule names its install component, the Debian package
# it goes into (cmake/Layout.cmake). Everything is relocatable:
# `cmake --install BUILD --prefix DIR` works for any DIR.
include(CMakePackageConfigHelpers)

# koltra2_gzip(INPUT OUTPUT DEPENDS...): OUTPUT, made at build time, is INPUT
# compressed as Debian ships documentation: at the highest level, without
# the file's name and time, so that a build gives the same bytes.
function(koltra2_gzip input output)
    find_program(KOLTRA2_GZIP gzip REQUIRED)
    get_filename_component(name ${output} NAME)
    string(REGEX REPLACE "\\.gz$" "" plain ${name})
    # gzip replaces the file it compresses: it works on a copy of its own, so
    # that an input lying where the output goes stays for the next build.
    set(work ${PROJECT_BINARY_DIR}/gzip_work/${name})
    add_custom_command(OUTPUT ${output}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
                       COMMAND ${CMAKE_COMMAND} -E copy ${input} ${work}/${plain}
                       COMMAND ${KOLTRA2_GZIP} -9nf ${work}/${plain}
                       COMMAND ${CMAKE_COMMAND} -E rename ${work}/${plain}.gz ${output}
                       DEPENDS ${input} ${ARGN}
                       COMMENT "Compressing ${name}"
                       VERBATIM)
    string(MAKE_C_IDENTIFIER "koltra2_gzip_${name}" target)
    add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# The build tree is laid out as the installed tree: the SDK and the motion
# library in lib/<multiarch>/, the simulated board in lib/<multiarch>/koltra2/sim/,
# the tool in bin/
# (on Windows every program and DLL is in bin/, and the simulated board in
# bin/sim/ too). The tool finds the others from its own folder alone, in
# either tree, and no installed file holds a path of the build tree.
if(NOT WIN32)
    set(koltra2_build_layout "KOLTRA2_SDK|${KOLTRA2_INSTALL_SDK_DIR}"
                             "zqlib|${KOLTRA2_INSTALL_SIM_DIR}"
                             "KOLTRA2_MOTION|${KOLTRA2_INSTALL_MOTION_DIR}"
                             "koltra2|${CMAKE_INSTALL_BINDIR}")
    foreach(entry IN LISTS koltra2_build_layout)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 target)
        list(GET entry 1 dir)
        if(TARGET ${target})
            set_target_properties(${target} PROPERTIES
                                  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${dir}
                                  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${dir})
        endif()
    endforeach()
endif()

set_target_properties(KOLTRA2_SDK PROPERTIES EXPORT_NAME SDK)
set_target_properties(koltra2_zqsim PROPERTIES EXPORT_NAME zqsim)
set_target_properties(zqlib PROPERTIES EXPORT_NAME zqsim_library)
# The runtime search path of a target in the build tree and once installed.
# CMake's own leaves room in the build tree's for the install's by ending it
# in ':' (one, or as many as the install's is longer), and an empty entry is
# the current folder: a library of the same name in the folder a build-tree
# program is run in would be loaded in place of the build's. So the build's
# path is given here, made as long as the install's with its own folders,
# never empty entries, and the install's is set on the installed file.
#   koltra2_runpath(TARGET BUILD DIR... INSTALL PATH DESTINATION DIR COMPONENT C)
# after the target's install(TARGETS).
function(koltra2_runpath target)
    cmake_parse_arguments(RUNPATH "" "INSTALL;DESTINATION;COMPONENT" "BUILD" ${ARGN})
    list(JOIN RUNPATH_BUILD ":" build)
    list(GET RUNPATH_BUILD 0 first)
    string(LENGTH "${RUNPATH_INSTALL}" needed)
    string(LENGTH "${build}" have)
    while(have LESS needed)
        string(APPEND build ":${first}")
        string(LENGTH "${build}" have)
    endwhile()
    # Given to the linker in a file of its own, which no shell reads: the
    # build's path may hold $ORIGIN.
    set(options ${PROJECT_BINARY_DIR}/CMakeFiles/${target}_build_runpath.rsp)
    file(WRITE ${options} "-rpath '${build}'\n")
    set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON)
    target_link_options(${target} PRIVATE "LINKER:@${options}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${options})
    install(CODE "file(RPATH_SET FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${RUNPATH_DESTINATION}/$<TARGET_FILE_NAME:${target}>\" NEW_RPATH \"${RUNPATH_INSTALL}\")"
            COMPONENT ${RUNPATH_COMPONENT})
endfunction()

install(TARGETS KOLTRA2_SDK EXPORT KOLTRA2_SDKTargets
        RUNTIME DESTINATION ${KOLTRA2_INSTALL_SDK_DIR} COMPONENT runtime
        LIBRARY DESTINATION ${KOLTRA2_INSTALL_SDK_DIR} COMPONENT runtime
                NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
if(NOT WIN32 AND NOT APPLE)
    # In the build tree the SDK finds the simulated board in its folder. The
    # simulated board is not in the installed SDK's folder, so $ORIGIN finds
    # only a board library put beside the SDK on purpose; one in the
    # system's folders or on LD_LIBRARY_PATH is found as well.
    # The build's path is relative to the SDK ($ORIGIN/koltra2/sim), as the
    # tree lies, so that the SDK holds the same bytes in any build folder.
    koltra2_relative_dir(koltra2_sdk_to_sim ${KOLTRA2_INSTALL_SDK_DIR} ${KOLTRA2_INSTALL_SIM_DIR})
    koltra2_runpath(KOLTRA2_SDK BUILD "$ORIGIN/${koltra2_sdk_to_sim}" INSTALL "$ORIGIN"
                    DESTINATION ${KOLTRA2_INSTALL_SDK_DIR} COMPONENT runtime)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/KOLTRA2_SDK.h ${PROJECT_SOURCE_DIR}/include/koltra2.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# The offline motion library: a part of its own at run time, its header,
# link library and package files with the SDK's for developers, and its
# model's reference with the format's.
if(TARGET KOLTRA2_MOTION)
    set_target_properties(KOLTRA2_MOTION PROPERTIES EXPORT_NAME motion)
    install(TARGETS KOLTRA2_MOTION EXPORT KOLTRA2_SDKTargets
            RUNTIME DESTINATION ${KOLTRA2_INSTALL_MOTION_DIR} COMPONENT motion
            LIBRARY DESTINATION ${KOLTRA2_INSTALL_MOTION_DIR} COMPONENT motion
                    NAMELINK_COMPONENT development
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
    install(FILES ${PROJECT_SOURCE_DIR}/include/koltra2_motion.h
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${KOLTRA2_INSTALL_EXAMPLES_DIR}
        COMPONENT development)
foreach(component development tool)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/motion-files.md
                  ${PROJECT_SOURCE_DIR}/docs/motion-model.md
                  ${PROJECT_SOURCE_DIR}/docs/troubleshooting.md
            DESTINATION ${KOLTRA2_INSTALL_DOCS_DIR_${component}} COMPONENT ${component})
endforeach()

# The simulated board, a part of its own: its library, its headers, its
# CMake targets and pkg-config file.
install(TARGETS zqlib koltra2_zqsim EXPORT KOLTRA2_zqsimTargets
        RUNTIME DESTINATION ${KOLTRA2_INSTALL_SIM_DIR} COMPONENT simulator
        LIBRARY DESTINATION ${KOLTRA2_INSTALL_SIM_DIR} COMPONENT simulator
        ARCHIVE DESTINATION ${KOLTRA2_INSTALL_SIM_ARCHIVE_DIR} COMPONENT simulator)
install(FILES ${PROJECT_SOURCE_DIR}/zqsim/include/zqsim.h
              ${PROJECT_SOURCE_DIR}/src/link/zqlib/zqlib.h
        DESTINATION ${KOLTRA2_INSTALL_SIM_INCLUDE_DIR} COMPONENT simulator)

if(WIN32)
    # An import library for Microsoft's linker, made from the same .def as
    # the MinGW one: its symbols carry the __stdcall decorations that MSVC
    # compilers reference (_KOLTRA2_LoadMotion@4), and -k has each import
    # name undecorated, so the program asks the DLL for the plain name.
    find_program(KOLTRA2_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
    set(KOLTRA2_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/lib/KOLTRA2_SDK.lib)
    add_custom_command(OUTPUT ${KOLTRA2_MSVC_IMPORT_LIBRARY}
                       COMMAND ${KOLTRA2_LLVM_DLLTOOL} -m i386 -k
                               -d ${PROJECT_SOURCE_DIR}/src/KOLTRA2_SDK.def
                               -D $<TARGET_FILE_NAME:KOLTRA2_SDK>
                               -l ${KOLTRA2_MSVC_IMPORT_LIBRARY}
                       DEPENDS ${PROJECT_SOURCE_DIR}/src/KOLTRA2_SDK.def
                       COMMENT "Making the MSVC import library KOLTRA2_SDK.lib"
                       VERBATIM)
    add_custom_target(koltra2_msvc_import_library ALL DEPENDS ${KOLTRA2_MSVC_IMPORT_LIBRARY})
    # Both import libraries, and the .def they are made from, for toolchains
    # that make their own (lib /def:, dlltool -d).
    install(FILES ${KOLTRA2_MSVC_IMPORT_LIBRARY} ${PROJECT_SOURCE_DIR}/src/KOLTRA2_SDK.def
            DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
    # The same for the motion library, whose __cdecl calls need no -k.
    if(TARGET KOLTRA2_MOTION)
        set(KOLTRA2_MOTION_DEF ${PROJECT_SOURCE_DIR}/motion/capi/koltra2_motion.def)
        set(KOLTRA2_MSVC_MOTION_LIBRARY ${PROJECT_BINARY_DIR}/lib/koltra2_motion.lib)
        add_custom_command(OUTPUT ${KOLTRA2_MSVC_MOTION_LIBRARY}
                           COMMAND ${KOLTRA2_LLVM_DLLTOOL} -m i386 -d ${KOLTRA2_MOTION_DEF}
                                   -D $<TARGET_FILE_NAME:KOLTRA2_MOTION>
                                   -l ${KOLTRA2_MSVC_MOTION_LIBRARY}
                           DEPENDS ${KOLTRA2_MOTION_DEF}
                           COMMENT "Making the MSVC import library koltra2_motion.lib"
                           VERBATIM)
        add_custom_target(koltra2_msvc_motion_import_library ALL
                          DEPENDS ${KOLTRA2_MSVC_MOTION_LIBRARY})
        install(FILES ${KOLTRA2_MSVC_MOTION_LIBRARY} ${KOLTRA2_MOTION_DEF}
                DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
    endif()
endif()

if(TARGET koltra2)
    # The tool loads the SDK and the board library by their paths from its
    # own folder (tools/koltra2/board_libraries.cpp) and links neither, so it
    # needs no search path of its own, but for its helper library while that
    # is a shared one: there, where no host looks for libraries. (Windows
    # finds it only beside the tool.)
    install(TARGETS koltra2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
    # On Windows the control center's HTTP library, a DLL (LGPL 2.1 or
    # later) beside the tool, with its licence.
    if(KOLTRA2_MICROHTTPD_DLL)
        install(FILES ${KOLTRA2_MICROHTTPD_DLL} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
        install(FILES ${KOLTRA2_MICROHTTPD_LICENSE} DESTINATION ${CMAKE_INSTALL_BINDIR}
                RENAME libmicrohttpd-COPYING.txt COMPONENT tool)
    endif()
    # The manual page, compressed as man and Debian expect it, and the bash
    # completion, where bash-completion loads it the first time koltra2 is
    # completed. A cross build makes neither (tools/CMakeLists.txt).
    if(KOLTRA2_MAN_PAGE)
        koltra2_gzip(${KOLTRA2_MAN_PAGE} ${PROJECT_BINARY_DIR}/packaging/koltra2.1.gz koltra2_man_page)
        install(FILES ${PROJECT_BINARY_DIR}/packaging/koltra2.1.gz
                DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
        install(FILES ${KOLTRA2_COMPLETION}
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
                RENAME koltra2 COMPONENT tool)
    endif()
endif()

# The CMake package: the SDK's targets, and the simulated board's in a file
# of their own, which the configuration file includes when it is there.
install(EXPORT KOLTRA2_SDKTargets NAMESPACE KOLTRA2:: DESTINATION ${KOLTRA2_INSTALL_CMAKE_DIR}
        COMPONENT development)
install(EXPORT KOLTRA2_zqsimTargets NAMESPACE KOLTRA2:: DESTINATION ${KOLTRA2_INSTALL_CMAKE_DIR}
        COMPONENT simulator)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KOLTRA2_SDKConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfig.cmake
                              INSTALL_DESTINATION ${KOLTRA2_INSTALL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfig.cmake
              ${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfigVersion.cmake
        DESTINATION ${KOLTRA2_INSTALL_CMAKE_DIR} COMPONENT development)

# pkg-config finds the prefix from where the .pc file lies.
file(RELATIVE_PATH KOLTRA2_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${KOLTRA2_INSTALL_PKGCONFIG_DIR}
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KOLTRA2_PC_TO_PREFIX "${KOLTRA2_PC_TO_PREFIX}")
if(WIN32)
    set(KOLTRA2_PC_SDK_LINK_CHECK "")
    set(KOLTRA2_PC_SIM_LIBS "-lzqlib")
else()
    set(KOLTRA2_PC_SDK_LINK_CHECK "-Wl,-rpath-link,\${simdir} ")
    # Kept whatever the linker's default, as KOLTRA2::zqsim is.
    set(KOLTRA2_PC_SIM_LIBS "-Wl,-rpath,\${libdir} -Wl,--push-state,--no-as-needed -lzqlib -Wl,--pop-state")
endif()
# The prefix is written when the files are installed: the install's own
# (/usr for the Debian packages), so that the flags name plain paths and the
# simulated board's rpath runs through no pkgconfig/../..; an archive, which
# is unpacked anywhere, finds it from the .pc file's folder instead
# (packaging/cpack_generator_settings.cmake says which).
set(KOLTRA2_PC_PREFIX "@KOLTRA2_PC_PREFIX@")
foreach(pc_component "koltra2-sdk;development" "koltra2-zqsim;simulator"
                     "koltra2-motion;development")
    list(GET pc_component 0 pc)
    list(GET pc_component 1 component)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc.in
                   @ONLY)
    install(CODE "
        file(READ \"${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc.in\" pc)
        if(\"\$ENV{KOLTRA2_RELOCATABLE_PC}\")
            set(pc_prefix \"\\\${pcfiledir}/${KOLTRA2_PC_TO_PREFIX}\")
        else()
            set(pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
        endif()
        string(REPLACE \"@KOLTRA2_PC_PREFIX@\" \"\${pc_prefix}\" pc \"\${pc}\")
        file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KOLTRA2_INSTALL_PKGCONFIG_DIR}/${pc}.pc\" \"\${pc}\")
        message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KOLTRA2_INSTALL_PKGCONFIG_DIR}/${pc}.pc\")"
        COMPONENT ${component})
endforeach()
