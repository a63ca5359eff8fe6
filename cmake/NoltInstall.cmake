# Install rules of the two libraries, their public headers, the CMake package config
# (find_package(noltplugin CONFIG) with noltplugin::noltplugin and noltplugin::noltapi), the
# pkg-config file and, for MinGW, the compiler's runtime DLLs. The host tool and the sample plugins install themselves. The directories are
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

# A MinGW build needs the compiler's runtime DLLs beside the programs and the framework in bin/:
# one libstdc++ and libgcc shared by all of them, so that exceptions cross the DLLs, and the
# threads library. They are installed, not linked statically.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(NOLT_MINGW_RUNTIME_DLLS)
    foreach(dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
            get_filename_component(found "${found}" REALPATH)
            list(APPEND NOLT_MINGW_RUNTIME_DLLS ${found})
        endif()
    endforeach()
    list(LENGTH NOLT_MINGW_RUNTIME_DLLS found_count)
    if(found_count LESS 3)
        message(WARNING "MinGW runtime DLLs not all found (${NOLT_MINGW_RUNTIME_DLLS}): the "
                        "installed programs will not start without them")
    endif()
    install(FILES ${NOLT_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Public headers keep their paths below include/; the platform halves are private, and so are
# the headers of the framework's own machinery, which no public header includes: the registry's
# table, the comparison's forms, the scanner's inner workings and the child-process loop (hosts
# use scanner/NoltPruefprozess.h).
set(NOLT_PRIVATE_HEADERS Bits.h ErweiterungsIndex.h OpenAddressingTable.h Schluesselstreit.h
    LowerCaseBlocks.h LowerCaseForms.h LowerCaseRule.h ChildProcessLoop.h KandidatenPruefung.h
    PruefArbeiter.h PruefEinstellungen.h PruefKanal.h PruefurteilListe.h PruefurteilSpeicher.h)
set(private_header_patterns)
foreach(header ${NOLT_PRIVATE_HEADERS})
    list(APPEND private_header_patterns PATTERN ${header} EXCLUDE)
endforeach()
foreach(library noltapi noltplugin)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${library}/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${library}
        FILES_MATCHING PATTERN "*.h"
        PATTERN "platform" EXCLUDE
        PATTERN "programm" EXCLUDE
        ${private_header_patterns})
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
