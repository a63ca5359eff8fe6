# Install rules of the two libraries, their public headers, the CMake package config
# (find_package(noltplugin CONFIG) with noltplugin::noltplugin and noltplugin::noltapi) and the
# pkg-config file. The host tool and the sample plugins install themselves. The directories are
# set in the top-level CMakeLists.txt: the framework library goes to NOLT_INSTALL_PLUGIN_DIR.
include(CMakePackageConfigHelpers)

set(NOLT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/noltplugin)

if(NOT WIN32)
    # The framework finds the core library in <libdir>, one level up.
    nolt_install_rpath(framework_rpath ${NOLT_INSTALL_PLUGIN_DIR} ${CMAKE_INSTALL_LIBDIR})
    set_target_properties(noltplugin PROPERTIES INSTALL_RPATH "${framework_rpath}")
endif()
# Users of the headers need C++17 as well.
target_compile_features(noltapi INTERFACE cxx_std_17)
target_compile_features(noltplugin INTERFACE cxx_std_17)
set_target_properties(noltapi PROPERTIES EXPORT_NAME noltapi)
set_target_properties(noltplugin PROPERTIES EXPORT_NAME noltplugin)

install(TARGETS noltapi EXPORT noltpluginTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS noltplugin EXPORT noltpluginTargets
    LIBRARY DESTINATION ${NOLT_INSTALL_PLUGIN_DIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${NOLT_INSTALL_PLUGIN_DIR})
# The scanner process stands beside the framework library, which finds it there; on Windows its
# imports are found there too.
if(NOT WIN32)
    nolt_install_rpath(scanner_rpath ${NOLT_INSTALL_PLUGIN_DIR} ${NOLT_INSTALL_PLUGIN_DIR}
                       ${CMAKE_INSTALL_LIBDIR})
    set_target_properties(nolt-plugin-scanner PROPERTIES INSTALL_RPATH "${scanner_rpath}")
endif()
install(TARGETS nolt-plugin-scanner RUNTIME DESTINATION ${NOLT_INSTALL_PLUGIN_DIR})

# Public headers keep their paths below include/; the platform halves are private, and so are the
# scanner's inner workings and the child-process loop, which sit on them (hosts use
# scanner/NoltPruefprozess.h).
foreach(library noltapi noltplugin)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${library}/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${library}
        FILES_MATCHING PATTERN "*.h"
        PATTERN "platform" EXCLUDE
        PATTERN "programm" EXCLUDE
        PATTERN "ChildProcessLoop.h" EXCLUDE
        PATTERN "KandidatenPruefung.h" EXCLUDE
        PATTERN "PruefArbeiter.h" EXCLUDE
        PATTERN "PruefEinstellungen.h" EXCLUDE
        PATTERN "PruefKanal.h" EXCLUDE
        PATTERN "PruefurteilListe.h" EXCLUDE
        PATTERN "PruefurteilSpeicher.h" EXCLUDE)
endforeach()
install(FILES ${NOLT_GENERATED_INCLUDE_DIR}/noltplugin/noltplugin_version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/noltplugin)

install(EXPORT noltpluginTargets NAMESPACE noltplugin:: DESTINATION ${NOLT_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/noltpluginConfig.cmake.in
    ${CMAKE_BINARY_DIR}/noltpluginConfig.cmake
    INSTALL_DESTINATION ${NOLT_INSTALL_CMAKEDIR}
    PATH_VARS NOLT_INSTALL_PLUGIN_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/noltpluginConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY ExactVersion)
install(FILES
    ${CMAKE_BINARY_DIR}/noltpluginConfig.cmake
    ${CMAKE_BINARY_DIR}/noltpluginConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/noltpluginPlugin.cmake
    ${PROJECT_SOURCE_DIR}/cmake/noltpluginHost.cmake
    DESTINATION ${NOLT_INSTALL_CMAKEDIR})

# The prefix is found from the file's own place, so --prefix at install time is honoured. Hosts
# get a run path to the framework's directory and the core library's.
file(RELATIVE_PATH NOLT_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" NOLT_PC_TO_PREFIX "${NOLT_PC_TO_PREFIX}")
if(WIN32)
    set(NOLT_PC_LIBS "-L\${libdir} -lnoltplugin -lnoltapi")
else()
    set(NOLT_PC_LIBS "-L\${plugindir} -L\${libdir} -Wl,-rpath,\${plugindir} -Wl,-rpath,\${libdir} -lnoltplugin -lnoltapi")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/noltplugin.pc.in ${CMAKE_BINARY_DIR}/noltplugin.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/noltplugin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
