# Installing the SDK: the public header and the library; the simulated
# board's library and headers in folders of their own (cmake/Layout.cmake);
# the koltra2 tool, the examples and the format reference; a CMake package
# (find_package(KOLTRA2_SDK) gives KOLTRA2::SDK and KOLTRA2::zqsim) and
# pkg-config files (koltra2-sdk, koltra2-zqsim). Everything is relocatable: `cmake --install BUILD --prefix
# DIR` works for any DIR.
include(CMakePackageConfigHelpers)

set_target_properties(KOLTRA2_SDK PROPERTIES EXPORT_NAME SDK)
set_target_properties(zqlib PROPERTIES EXPORT_NAME zqsim)
if(NOT WIN32 AND NOT APPLE)
    # The simulated board is not in the SDK's folder, so $ORIGIN finds only a
    # board library put beside the SDK on purpose; one in the system's
    # folders or on LD_LIBRARY_PATH is found as well.
    set_target_properties(KOLTRA2_SDK PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(TARGETS KOLTRA2_SDK EXPORT KOLTRA2_SDKTargets
        RUNTIME DESTINATION ${KOLTRA2_INSTALL_SDK_DIR}
        LIBRARY DESTINATION ${KOLTRA2_INSTALL_SDK_DIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS zqlib EXPORT KOLTRA2_SDKTargets
        RUNTIME DESTINATION ${KOLTRA2_INSTALL_SIM_DIR}
        LIBRARY DESTINATION ${KOLTRA2_INSTALL_SIM_DIR}
        ARCHIVE DESTINATION ${KOLTRA2_INSTALL_SIM_ARCHIVE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/KOLTRA2_SDK.h ${PROJECT_SOURCE_DIR}/include/koltra2.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/zqsim/include/zqsim.h
              ${PROJECT_SOURCE_DIR}/src/link/zqlib/zqlib.h
        DESTINATION ${KOLTRA2_INSTALL_SIM_INCLUDE_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${KOLTRA2_INSTALL_EXAMPLES_DIR})
# The format reference and the troubleshooting page, beside the examples.
install(FILES ${PROJECT_SOURCE_DIR}/docs/motion-files.md ${PROJECT_SOURCE_DIR}/docs/troubleshooting.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
    install(FILES ${KOLTRA2_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

if(TARGET koltra2)
    if(NOT WIN32 AND NOT APPLE)
        # A tool that links the simulated board finds it first, before any
        # board library put beside the SDK.
        koltra2_relative_dir(tool_to_private ${CMAKE_INSTALL_BINDIR} ${KOLTRA2_INSTALL_PRIVATE_DIR})
        set_target_properties(koltra2 PROPERTIES INSTALL_RPATH
            "$ORIGIN/${KOLTRA2_TOOL_TO_SIM_DIR};$ORIGIN/${KOLTRA2_TOOL_TO_SDK_DIR};$ORIGIN/${tool_to_private}")
    endif()
    install(TARGETS koltra2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The control center's module, which the tool loads for koltra2 serve.
    if(TARGET koltra2_serve)
        install(TARGETS koltra2_serve LIBRARY DESTINATION ${KOLTRA2_INSTALL_PRIVATE_DIR})
    endif()
    # The tool's own helper library, while it is a shared one, goes where no
    # host looks for libraries. (Windows finds it only beside the tool.)
    if(TARGET koltra2_offline)
        get_target_property(offline_type koltra2_offline TYPE)
        if(offline_type STREQUAL "SHARED_LIBRARY")
            install(TARGETS koltra2_offline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
                                            LIBRARY DESTINATION ${KOLTRA2_INSTALL_PRIVATE_DIR})
        endif()
    endif()
endif()

install(EXPORT KOLTRA2_SDKTargets NAMESPACE KOLTRA2:: DESTINATION ${KOLTRA2_INSTALL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KOLTRA2_SDKConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfig.cmake
                              INSTALL_DESTINATION ${KOLTRA2_INSTALL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfig.cmake
              ${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfigVersion.cmake
        DESTINATION ${KOLTRA2_INSTALL_CMAKE_DIR})

# pkg-config finds the prefix from where the .pc file lies.
file(RELATIVE_PATH KOLTRA2_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${KOLTRA2_INSTALL_PKGCONFIG_DIR}
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KOLTRA2_PC_TO_PREFIX "${KOLTRA2_PC_TO_PREFIX}")
if(WIN32)
    set(KOLTRA2_PC_SDK_LINK_CHECK "")
    set(KOLTRA2_PC_SIM_RPATH "")
else()
    set(KOLTRA2_PC_SDK_LINK_CHECK "-Wl,-rpath-link,\${simdir} ")
    set(KOLTRA2_PC_SIM_RPATH "-Wl,-rpath,\${libdir} ")
endif()
foreach(pc koltra2-sdk koltra2-zqsim)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${KOLTRA2_INSTALL_PKGCONFIG_DIR})
endforeach()
