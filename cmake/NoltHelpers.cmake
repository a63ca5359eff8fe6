# Build helpers shared by the libraries, tests, tools and examples.

function(nolt_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
        if(NOLT_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
    if(NOLT_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=all)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# Libraries that are loaded and unloaded at run time must really leave the process on unload:
# glibc keeps a library with GNU-unique symbols mapped forever.
function(nolt_unloadable target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
        target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endif()
endfunction()

# Plain Windows DLL names (noltplugin.dll, not libnoltplugin.dll).
function(nolt_windows_dll_name target)
    if(WIN32)
        set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
    endif()
endfunction()

# nolt_install_rpath(OUT FROM_DIR TO_DIR...): $ORIGIN-relative run path from an installed
# directory to others, so the prefix can move.
function(nolt_install_rpath out from_dir)
    set(rpath)
    foreach(to_dir ${ARGN})
        file(RELATIVE_PATH relative /prefix/${from_dir} /prefix/${to_dir})
        string(REGEX REPLACE "/$" "" relative "${relative}")
        if(relative STREQUAL "")
            list(APPEND rpath "$ORIGIN")
        else()
            list(APPEND rpath "$ORIGIN/${relative}")
        endif()
    endforeach()
    set(${out} "${rpath}" PARENT_SCOPE)
endfunction()

# nolt_host_header_folder(LINK_DIR NAME HOST_DIR CHECK_FILE PACKAGE): makes the build machine's
# header folder HOST_DIR visible as LINK_DIR/NAME, so that a cross build gets that one folder and
# never all of /usr/include. Fails with the package to install when CHECK_FILE is missing.
function(nolt_host_header_folder link_dir name host_dir check_file package)
    if(NOT EXISTS ${host_dir}/${check_file})
        message(FATAL_ERROR "${name} headers not found in ${host_dir}: install ${package}")
    endif()
    file(MAKE_DIRECTORY ${link_dir})
    if(NOT EXISTS ${link_dir}/${name})
        file(CREATE_LINK ${host_dir} ${link_dir}/${name} SYMBOLIC)
    endif()
endfunction()

# Folders that hold the mingw runtime DLLs (libstdc++, libgcc, winpthread) for Wine.
if(CMAKE_CROSSCOMPILING AND WIN32)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                    OUTPUT_VARIABLE _nolt_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(_nolt_libgcc_dir "${_nolt_libgcc}" DIRECTORY)
    set(NOLT_WINE_RUNTIME_DIRS "${_nolt_libgcc_dir};/usr/i686-w64-mingw32/lib")
endif()

# Environment of a test or program run: the scanner's cache of verdicts under the build tree,
# never in the user's home (XDG_CACHE_HOME on Linux; under Wine, which sets LOCALAPPDATA from its
# own profile, NOLTPLUGIN_CACHE_DIR); under Wine also the runtime DLLs and our own DLL folders.
set(NOLT_TEST_CACHE_DIR ${CMAKE_BINARY_DIR}/test-cache)
function(nolt_run_environment out_var)
    if(CMAKE_CROSSCOMPILING AND WIN32)
        set(dirs ${NOLT_BIN_DIR} ${NOLT_PLUGIN_DIR} ${NOLT_WINE_RUNTIME_DIRS})
        string(REPLACE ";" "\\;" winepath "${dirs}")
        set(${out_var} "WINEDEBUG=-all;WINEPATH=${winepath};NOLTPLUGIN_CACHE_DIR=Z:${NOLT_TEST_CACHE_DIR}"
            PARENT_SCOPE)
    else()
        set(${out_var} "XDG_CACHE_HOME=${NOLT_TEST_CACHE_DIR}" PARENT_SCOPE)
    endif()
endfunction()

# The test programs' own code is built without optimisation, which halves their build time; the
# libraries, fixtures and tools under test keep the flags of the build type. The same flags for
# every test program, so that all of them share one precompiled header.
set(NOLT_TEST_CODE_OPTIONS "-O0" CACHE STRING
    "Compile options of the test programs' own sources (empty: those of the build type)")
function(nolt_test_code target)
    if(NOT MSVC AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        target_compile_options(${target} PRIVATE ${NOLT_TEST_CODE_OPTIONS})
    endif()
endfunction()

# nolt_add_test(NAME SOURCES src... [LIBS lib...] [COST seconds]): one GoogleTest program, run as
# one CTest test. COST, about the seconds the program runs in the slowest leg, has a parallel run
# start the long programs first instead of ending with one of them.
function(nolt_add_test name)
    cmake_parse_arguments(ARG "" "COST" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE noltplugin noltapi nolt_test_support GTest::gtest_main
                                          ${ARG_LIBS})
    nolt_warnings(${name})
    nolt_test_code(${name})
    if(TARGET nolt_test_headers)
        target_precompile_headers(${name} REUSE_FROM nolt_test_headers)
    endif()
    # Discovery checks its candidates in the scanner process beside the framework library.
    add_dependencies(${name} nolt-plugin-scanner)
    add_test(NAME ${name} COMMAND ${name})
    nolt_run_environment(env)
    if(env)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    if(ARG_COST)
        set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    endif()
endfunction()
