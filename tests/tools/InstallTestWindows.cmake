# Installs the Windows build into a temporary prefix and runs the installed host tool under Wine
# with nothing of the build tree or the compiler on its DLL path (WINEPATH unset): it must start
# from what the install put into bin/, the framework, the core stand-in and the MinGW runtime
# DLLs. Then it lists and uses the sample plugins; a plugin that crashes is caught by the installed
# scanner process, and with the scanner off it crashes the tool but leaves standard output clean:
# with --json, the JSON error object and nothing of the debugger.
# Arguments: NOLT_BUILD_DIR, NOLT_WORK_DIR, NOLT_SAMPLE_DIR, NOLT_CRASH_FIXTURE.
set(prefix ${NOLT_WORK_DIR}/prefix)
set(tool ${prefix}/bin/nolt-plugins.exe)
file(REMOVE_RECURSE ${NOLT_WORK_DIR})
file(MAKE_DIRECTORY ${NOLT_WORK_DIR}/plugins ${NOLT_WORK_DIR}/crash)
unset(ENV{WINEPATH})
set(ENV{WINEDEBUG} -all)

function(run_step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(step_rc "${rc}" PARENT_SCOPE)
    set(step_output "${out}" PARENT_SCOPE)
    set(step_error "${err}" PARENT_SCOPE)
endfunction()

# expect_output(WHAT TEXT...): every text must occur in the last step's standard output.
function(expect_output what)
    foreach(text ${ARGN})
        string(FIND "${step_output}" "${text}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${what}: \"${text}\" missing in:\n${step_output}\n${step_error}")
        endif()
    endforeach()
endfunction()

run_step("install" ${CMAKE_COMMAND} --install ${NOLT_BUILD_DIR} --prefix ${prefix})
if(NOT step_rc EQUAL 0)
    message(FATAL_ERROR "install failed:\n${step_output}\n${step_error}")
endif()
foreach(installed nolt-plugins.exe nolt-plugin-scanner.exe noltplugin.dll noltapi.dll libgcc_s_dw2-1.dll
        libstdc++-6.dll libwinpthread-1.dll)
    if(NOT EXISTS ${prefix}/bin/${installed})
        message(FATAL_ERROR "not installed: bin/${installed}")
    endif()
endforeach()

run_step("nolt-plugins version" wine ${tool} version)
expect_output("the installed tool" "product version: 38, 4, 2, 0" "\\bin\\noltplugin.dll")

foreach(sample noltcheck noltdruck noltverarbeitung)
    file(COPY ${NOLT_SAMPLE_DIR}/${sample}.dll DESTINATION ${NOLT_WORK_DIR}/plugins)
endforeach()
run_step("nolt-plugins list" wine ${tool} --dir Z:${NOLT_WORK_DIR}/plugins list)
expect_output("the installed tool over the samples"
    "loaded      noltcheck  product version 38, 4, 2, 0" "3 candidates, 3 loaded, 0 not loaded")
run_step("nolt-plugins service" wine ${tool} --dir Z:${NOLT_WORK_DIR}/plugins
    service check 10 2023)
expect_output("the installed tool using a plugin"
    "released: library not loaded, status 3, use count 0")

# A plugin that crashes in nolt_plugin_get_types: the installed scanner process checks it first,
# so the tool survives and names the crash.
configure_file(${NOLT_CRASH_FIXTURE} ${NOLT_WORK_DIR}/crash/noltcheck.dll COPYONLY)
run_step("nolt-plugins --json list over a crashing plugin, scanner on" wine ${tool} --json
    --dir Z:${NOLT_WORK_DIR}/crash list)
string(JSON outcome ERROR_VARIABLE not_json GET "${step_output}" candidates 0 outcome)
if(not_json OR NOT outcome STREQUAL "crashed")
    message(FATAL_ERROR "the scanner did not catch the crash (${not_json}):\n${step_output}\n"
                        "${step_error}")
endif()

# With the scanner off the plugin takes the tool along, but not its JSON.
set(ENV{NOLTPLUGIN_SCANNER} off)
run_step("nolt-plugins --json list over a crashing plugin, scanner off" wine ${tool} --json
    --dir Z:${NOLT_WORK_DIR}/crash list)
unset(ENV{NOLTPLUGIN_SCANNER})
if(step_rc EQUAL 0)
    message(FATAL_ERROR "the tool did not crash:\n${step_output}")
endif()
string(JSON error ERROR_VARIABLE not_json GET "${step_output}" error)
if(not_json)
    message(FATAL_ERROR "standard output is no JSON after a crash (${not_json}):\n${step_output}")
endif()
if(NOT error MATCHES "exception 0xC0000005")
    message(FATAL_ERROR "the error names no access violation: ${error}")
endif()
string(FIND "${step_error}" "nolt-plugins: crashed with exception 0xC0000005" at)
if(at EQUAL -1)
    message(FATAL_ERROR "no line on standard error after the crash:\n${step_error}")
endif()
file(REMOVE_RECURSE ${NOLT_WORK_DIR})
message(STATUS "Windows install test passed")
