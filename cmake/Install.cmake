# Installing the SDK: the public header, the library, the simulated board's
# library and header, and the koltra2 tool; a CMake package
# (find_package(KOLTRA2_SDK) gives KOLTRA2::SDK and KOLTRA2::zqsim) and
# pkg-config files (koltra2-sdk, koltra2-zqsim). Everything is relocatable:
# `cmake --install BUILD --prefix DIR` works for any DIR.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KOLTRA2_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KOLTRA2_SDK)
set(KOLTRA2_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set_target_properties(KOLTRA2_SDK PROPERTIES EXPORT_NAME SDK)
set_target_properties(zqlib PROPERTIES EXPORT_NAME zqsim)
if(NOT WIN32 AND NOT APPLE)
    # The board library lies next to the SDK's.
    set_target_properties(KOLTRA2_SDK PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(TARGETS KOLTRA2_SDK zqlib EXPORT KOLTRA2_SDKTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/KOLTRA2_SDK.h ${PROJECT_SOURCE_DIR}/include/koltra2.hpp
              ${PROJECT_SOURCE_DIR}/zqsim/include/zqsim.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(TARGET koltra2)
    if(NOT WIN32 AND NOT APPLE)
        file(RELATIVE_PATH KOLTRA2_BIN_TO_LIB ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
             ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
        set_target_properties(koltra2 PROPERTIES INSTALL_RPATH "$ORIGIN/${KOLTRA2_BIN_TO_LIB}")
    endif()
    install(TARGETS koltra2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The tool's private helper, next to the SDK's library; no header, no package.
    install(TARGETS koltra2_offline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
                                    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

install(EXPORT KOLTRA2_SDKTargets NAMESPACE KOLTRA2:: DESTINATION ${KOLTRA2_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KOLTRA2_SDKConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfig.cmake
                              INSTALL_DESTINATION ${KOLTRA2_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfig.cmake
              ${PROJECT_BINARY_DIR}/KOLTRA2_SDKConfigVersion.cmake
        DESTINATION ${KOLTRA2_CMAKE_DIR})

# pkg-config finds the prefix from where the .pc file lies.
file(RELATIVE_PATH KOLTRA2_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${KOLTRA2_PKGCONFIG_DIR}
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KOLTRA2_PC_TO_PREFIX "${KOLTRA2_PC_TO_PREFIX}")
foreach(pc koltra2-sdk koltra2-zqsim)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${KOLTRA2_PKGCONFIG_DIR})
endforeach()
