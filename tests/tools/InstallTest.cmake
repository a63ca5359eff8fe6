# Installs the built tree into a temporary prefix and checks the layout: the framework library in
# a directory of its own, lib/noltplugin/, which is its default plugin directory and holds the
# sample plugins only when they were asked for. Then, with only the installed package known,
# builds the sample plugin noltcheck and the example host twice, once with
# find_package(noltplugin CONFIG) and once with the flags of pkg-config, and runs the installed
# host tool and both hosts on them.
# Arguments: NOLT_BUILD_DIR, NOLT_WORK_DIR, NOLT_CXX_COMPILER, NOLT_CXX_FLAGS (for everything built
# here), NOLT_INSTALL_SAMPLE_PLUGINS.
set(prefix ${NOLT_WORK_DIR}/prefix)
set(examples ${prefix}/share/noltplugin/examples)
set(framework_dir ${prefix}/lib/noltplugin)
set(cmake_dir ${NOLT_WORK_DIR}/cmake)
set(pkgconfig_dir ${NOLT_WORK_DIR}/pkgconfig)
file(REMOVE_RECURSE ${NOLT_WORK_DIR})
file(MAKE_DIRECTORY ${NOLT_WORK_DIR} ${pkgconfig_dir})
separate_arguments(cxx_flags UNIX_COMMAND "${NOLT_CXX_FLAGS}")

function(run_step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
    endif()
    set(step_output "${out}" PARENT_SCOPE)
endfunction()

# expect_output(WHAT TEXT...): every text must occur in the last step's output.
function(expect_output what)
    foreach(text ${ARGN})
        string(FIND "${step_output}" "${text}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${what}: \"${text}\" missing in:\n${step_output}")
        endif()
    endforeach()
endfunction()

run_step("install" ${CMAKE_COMMAND} --install ${NOLT_BUILD_DIR} --prefix ${prefix})
foreach(installed bin/nolt-plugins lib/libnoltapi.so lib/noltplugin/libnoltplugin.so
        lib/noltplugin/nolt-plugin-scanner
        include/noltplugin/noltplugin.h include/noltapi/noltapi.h
        include/noltplugin/plugin/PluginLibraryInterface.h
        include/noltplugin/noltplugin_entry_point.h include/noltplugin/noltplugin_version.h
        include/noltplugin/scanner/NoltPruefprozess.h
        lib/cmake/noltplugin/noltpluginConfig.cmake lib/pkgconfig/noltplugin.pc
        share/noltplugin/examples/host/CMakeLists.txt)
    if(NOT EXISTS ${prefix}/${installed})
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()
file(GLOB platform_headers ${prefix}/include/*/platform/* ${prefix}/include/*/*/platform/*)
if(platform_headers)
    message(FATAL_ERROR "platform headers installed: ${platform_headers}")
endif()
# The registry's table is private: the installed registry header does not show it.
foreach(private_header registry/ErweiterungsIndex.h registry/OpenAddressingTable.h
        support/Bits.h)
    if(EXISTS ${prefix}/include/noltplugin/${private_header})
        message(FATAL_ERROR "private header installed: ${private_header}")
    endif()
endforeach()
# Every installed header stands on installed headers alone.
file(GLOB_RECURSE installed_headers ${prefix}/include/*.h)
foreach(header ${installed_headers})
    file(STRINGS ${header} includes REGEX "^#include <(noltplugin|noltapi)/")
    foreach(line ${includes})
        string(REGEX REPLACE "^#include <([^>]+)>.*" "\\1" included "${line}")
        if(NOT EXISTS ${prefix}/include/${included})
            message(FATAL_ERROR "${header} includes ${included}, which is not installed")
        endif()
    endforeach()
endforeach()
# The framework's own directory is walked for plugins: it holds nothing else but the scanner
# process, which is no candidate by its name, and the library directory holds no plugin and no
# second framework library.
file(GLOB_RECURSE in_framework_dir RELATIVE ${framework_dir} ${framework_dir}/*)
set(expected libnoltplugin.so nolt-plugin-scanner)
if(NOLT_INSTALL_SAMPLE_PLUGINS)
    list(APPEND expected noltcheck.so noltdruck.so noltverarbeitung.so)
endif()
list(SORT in_framework_dir)
list(SORT expected)
if(NOT in_framework_dir STREQUAL expected)
    message(FATAL_ERROR "lib/noltplugin/ holds ${in_framework_dir}, expected ${expected}")
endif()
file(GLOB in_lib_dir RELATIVE ${prefix}/lib ${prefix}/lib/*.so)
if(NOT in_lib_dir STREQUAL "libnoltapi.so")
    message(FATAL_ERROR "lib/ holds ${in_lib_dir}, expected libnoltapi.so alone")
endif()

# Out of tree: only the installed package is known to these builds.
# The host is linked with the run path it would be installed with, which is the package's to give.
foreach(example noltcheck host)
    run_step("configure ${example} with CMake" ${CMAKE_COMMAND}
        -S ${examples}/${example} -B ${cmake_dir}/${example}
        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${NOLT_CXX_COMPILER}
        "-DCMAKE_CXX_FLAGS=${NOLT_CXX_FLAGS}" -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON)
    run_step("build ${example} with CMake" ${CMAKE_COMMAND} --build ${cmake_dir}/${example})
endforeach()
set(cmake_plugins ${cmake_dir}/noltcheck)
if(NOT EXISTS ${cmake_plugins}/noltcheck.so)
    message(FATAL_ERROR "noltcheck.so not built in ${cmake_plugins}")
endif()

# The same with pkg-config's flags and the compiler alone, as the guide says.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run_step("pkg-config --cflags" ${PKG_CONFIG} --cflags noltplugin)
separate_arguments(pc_cflags UNIX_COMMAND "${step_output}")
run_step("pkg-config --libs" ${PKG_CONFIG} --libs noltplugin)
separate_arguments(pc_libs UNIX_COMMAND "${step_output}")
run_step("pkg-config plugindir" ${PKG_CONFIG} --variable=plugindir noltplugin)
string(STRIP "${step_output}" plugindir)
get_filename_component(plugindir ${plugindir} REALPATH)
get_filename_component(framework_real ${framework_dir} REALPATH)
if(NOT plugindir STREQUAL framework_real)
    message(FATAL_ERROR "pkg-config names ${plugindir} as the plugin directory")
endif()
file(GLOB sources ${examples}/noltcheck/*.cpp)
run_step("build noltcheck with pkg-config" ${NOLT_CXX_COMPILER} ${cxx_flags} ${pc_cflags}
    -shared -fPIC -fvisibility=hidden -fno-gnu-unique ${sources}
    -o ${pkgconfig_dir}/noltcheck.so ${pc_libs})
file(GLOB sources ${examples}/host/*.cpp)
run_step("build the example host with pkg-config" ${NOLT_CXX_COMPILER} ${cxx_flags} ${pc_cflags}
    ${sources} -o ${pkgconfig_dir}/nolt-example-host ${pc_libs})

# Installed programs and the hosts run with nothing of the build tree on their library path.
set(ENV{LD_LIBRARY_PATH} "")
run_step("nolt-plugins version" ${prefix}/bin/nolt-plugins version)
expect_output("the installed tool" "library:         ${prefix}/" "/lib/noltplugin/libnoltplugin.so")
foreach(plugins ${cmake_plugins} ${pkgconfig_dir})
    run_step("nolt-plugins list" ${prefix}/bin/nolt-plugins --dir ${plugins} list)
    expect_output("the installed tool over ${plugins}"
        "loaded      noltcheck  product version 38, 4, 2, 0" "1 candidate, 1 loaded, 0 not loaded")
endforeach()
# The installed scanner process checks the candidates, found beside the installed framework and
# finding its libraries from there; its verdicts go to a cache of this test's own.
set(ENV{XDG_CACHE_HOME} ${NOLT_WORK_DIR}/cache)
execute_process(COMMAND ${prefix}/bin/nolt-plugins --log trace --dir ${cmake_plugins} list
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE step_output)
expect_output("the installed scanner"
    "NOlTPluginManager: Pruefprozess ${framework_real}/nolt-plugin-scanner prueft 1 Kandidaten"
    "NOlTPluginManager: Pruefprozess: 1 Kandidaten geprueft, 0 erinnert")
string(FIND "${step_output}" "nicht verfuegbar" unavailable)
if(NOT unavailable EQUAL -1 OR NOT EXISTS ${NOLT_WORK_DIR}/cache/noltplugin/pruefurteile-64.txt)
    message(FATAL_ERROR "the installed scanner did not check the plugin:\n${step_output}")
endif()
run_step("nolt-plugins service" ${prefix}/bin/nolt-plugins --dir ${cmake_plugins}
    service check 10 2023)
expect_output("the installed tool using the plugin"
    "released: library not loaded, status 3, use count 0")

# Each host over the plugin built the other way.
foreach(run "${cmake_dir}/host/nolt-example-host|${pkgconfig_dir}"
        "${pkgconfig_dir}/nolt-example-host|${cmake_plugins}")
    string(REPLACE "|" ";" run "${run}")
    list(GET run 0 host)
    list(GET run 1 plugins)
    run_step("${host}" ${host} ${plugins})
    expect_output("${host}" "framework 38, 4, 2, 0 (built against 38, 4, 2, 0)"
        "plugin: noltcheck 38, 4, 2, 0" "check service: ESt-Pruefung (Beispiel) from noltcheck"
        "Steuernummer 12345: Die Steuernummer hat 13 Ziffern" "service given back")
endforeach()
# Without a directory the host searches the framework's own, where only the samples asked for are.
execute_process(COMMAND ${pkgconfig_dir}/nolt-example-host RESULT_VARIABLE rc
                OUTPUT_VARIABLE step_output ERROR_VARIABLE err)
expect_output("the host without a directory" "plugin directory: ${framework_real}")
if(NOLT_INSTALL_SAMPLE_PLUGINS)
    set(expected_rc 0)
else()
    set(expected_rc 1)
endif()
if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "the host without a directory ended with ${rc}:\n${step_output}\n${err}")
endif()
file(REMOVE_RECURSE ${NOLT_WORK_DIR})
message(STATUS "install test passed")
