# Installs the built tree into a temporary prefix, builds the sample plugin noltcheck out of tree
# against find_package(noltplugin CONFIG), checks the pkg-config file, and loads the plugin with
# the installed host tool.
# Arguments: NOLT_BUILD_DIR, NOLT_WORK_DIR, NOLT_CXX_COMPILER.
set(prefix ${NOLT_WORK_DIR}/prefix)
set(plugin_build ${NOLT_WORK_DIR}/noltcheck-build)
file(REMOVE_RECURSE ${NOLT_WORK_DIR})
file(MAKE_DIRECTORY ${NOLT_WORK_DIR})

function(run_step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
    endif()
    set(step_output "${out}" PARENT_SCOPE)
endfunction()

run_step("install" ${CMAKE_COMMAND} --install ${NOLT_BUILD_DIR} --prefix ${prefix})
foreach(installed bin/nolt-plugins include/noltplugin/noltplugin.h include/noltapi/noltapi.h
        include/noltplugin/plugin/PluginLibraryInterface.h
        lib/cmake/noltplugin/noltpluginConfig.cmake lib/pkgconfig/noltplugin.pc)
    if(NOT EXISTS ${prefix}/${installed})
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()
file(GLOB_RECURSE platform_headers ${prefix}/include/*/platform/*)
if(platform_headers)
    message(FATAL_ERROR "platform headers installed: ${platform_headers}")
endif()

# Out of tree: only the installed package is known to this build.
run_step("configure the sample plugin" ${CMAKE_COMMAND}
    -S ${prefix}/share/noltplugin/examples/noltcheck -B ${plugin_build}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${NOLT_CXX_COMPILER}
    -DCMAKE_CXX_FLAGS=-Werror)
run_step("build the sample plugin" ${CMAKE_COMMAND} --build ${plugin_build})
if(NOT EXISTS ${plugin_build}/noltcheck.so)
    message(FATAL_ERROR "noltcheck.so not built in ${plugin_build}")
endif()

# The installed tool, run from the prefix with nothing of the build tree on its library path.
set(ENV{LD_LIBRARY_PATH} "")
run_step("nolt-plugins list" ${prefix}/bin/nolt-plugins --dir ${plugin_build} list)
if(NOT step_output MATCHES "loaded      noltcheck  product version 38, 4, 2, 0"
   OR NOT step_output MATCHES "1 candidate, 1 loaded, 0 not loaded")
    message(FATAL_ERROR "the installed tool did not load the plugin:\n${step_output}")
endif()
run_step("nolt-plugins service" ${prefix}/bin/nolt-plugins --dir ${plugin_build} service check 10 2023)
if(NOT step_output MATCHES "released: library not loaded, status 3, use count 0")
    message(FATAL_ERROR "the installed tool could not use the plugin:\n${step_output}")
endif()
run_step("nolt-plugins version" ${prefix}/bin/nolt-plugins version)
string(FIND "${step_output}" "library:         ${prefix}/" in_prefix)
if(in_prefix EQUAL -1 OR NOT step_output MATCHES "/lib/libnoltplugin.so")
    message(FATAL_ERROR "the installed tool uses another framework library:\n${step_output}")
endif()

# pkg-config finds the headers and libraries of the prefix, wherever it was installed.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
    set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
    run_step("pkg-config" ${PKG_CONFIG} --cflags --libs noltplugin)
    if(NOT step_output MATCHES "-I[^ ]*include" OR NOT step_output MATCHES "-lnoltplugin")
        message(FATAL_ERROR "unexpected pkg-config answer: ${step_output}")
    endif()
endif()
file(REMOVE_RECURSE ${NOLT_WORK_DIR})
message(STATUS "install test passed")
