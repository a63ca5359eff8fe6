# Install rules of the two libraries, their public headers, the CMake package config
# (find_package(noltplugin CONFIG) with noltplugin::noltplugin and noltplugin::noltapi) and the
# pkg-config file. The host tool and the sample plugins install themselves.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NOLT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/noltplugin)

if(NOT WIN32)
    # Installed side by side in lib/: the framework finds the core library next to itself.
    set_target_properties(noltapi noltplugin PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()
# Users of the headers need C++17 as well.
target_compile_features(noltapi INTERFACE cxx_std_17)
target_compile_features(noltplugin INTERFACE cxx_std_17)
set_target_properties(noltapi PROPERTIES EXPORT_NAME noltapi)
set_target_properties(noltplugin PROPERTIES EXPORT_NAME noltplugin)

install(TARGETS noltapi noltplugin EXPORT noltpluginTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Public headers keep their paths below include/; the platform halves are private.
foreach(library noltapi noltplugin)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${library}/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${library}
        FILES_MATCHING PATTERN "*.h"
        PATTERN "platform" EXCLUDE)
endforeach()
install(FILES ${NOLT_GENERATED_INCLUDE_DIR}/noltplugin/noltplugin_version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/noltplugin)

install(EXPORT noltpluginTargets NAMESPACE noltplugin:: DESTINATION ${NOLT_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/noltpluginConfig.cmake.in
    ${CMAKE_BINARY_DIR}/noltpluginConfig.cmake
    INSTALL_DESTINATION ${NOLT_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/noltpluginConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY ExactVersion)
install(FILES
    ${CMAKE_BINARY_DIR}/noltpluginConfig.cmake
    ${CMAKE_BINARY_DIR}/noltpluginConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/noltpluginPlugin.cmake
    DESTINATION ${NOLT_INSTALL_CMAKEDIR})

# The prefix is found from the file's own place, so --prefix at install time is honoured.
file(RELATIVE_PATH NOLT_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/noltplugin.pc.in ${CMAKE_BINARY_DIR}/noltplugin.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/noltplugin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
