# Compiles every C++ snippet of the README and of docs/, so that a snippet that stops compiling
# fails the tests, and checks that the lines of each CMake snippet that names its file are in
# that file. Fenced blocks only (``` at the start of a line); indented blocks are commands.
#
#   ```cpp             a whole source file, compiled as it is.
#   ```cpp fragment    statements, compiled inside a function after the umbrella headers
#                      (<noltplugin/noltplugin.h>, <noltapi/noltapi.h> and a few standard ones).
#                      An HTML comment just above, "<!-- fragment context: ... -->", gives what
#                      the statements use, one line each: lines that begin with # or "using" go
#                      before the function, the others ("NoltPluginV1* plugin;") are its
#                      parameters.
#   ```cmake           after "<!-- snippet of: PATH -->": each line, without its indentation,
#                      is a line of the file PATH of the source tree.
#
# Arguments: NOLT_SOURCE_DIR, NOLT_WORK_DIR, NOLT_CXX_COMPILER, NOLT_INCLUDE_DIRS (a list with |
# between the folders), NOLT_CXX_FLAGS (the same).
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" include_dirs "${NOLT_INCLUDE_DIRS}")
string(REPLACE "|" ";" extra_flags "${NOLT_CXX_FLAGS}")
set(flags -std=c++17 -Wall -Wextra -Werror -Wno-unused-variable -Wno-unused-but-set-variable
          -Wno-unused-parameter -Wno-unused-function ${extra_flags})
foreach(dir ${include_dirs})
    list(APPEND flags -I${dir})
endforeach()
file(REMOVE_RECURSE ${NOLT_WORK_DIR})
file(MAKE_DIRECTORY ${NOLT_WORK_DIR})

file(GLOB docs ${NOLT_SOURCE_DIR}/docs/*.md)
list(PREPEND docs ${NOLT_SOURCE_DIR}/README.md)

set(fragment_head "#include <noltapi/noltapi.h>
#include <noltplugin/noltplugin.h>

#include <iostream>
#include <list>
#include <map>
#include <string>
#include <vector>
")

set(failures "")
set(compiled 0)
set(checked 0)
foreach(doc ${docs})
    file(READ ${doc} rest)
    # A line end in front, so that a fence on the first line is found like the others.
    set(rest "\n${rest}")
    file(RELATIVE_PATH doc_name ${NOLT_SOURCE_DIR} ${doc})
    set(line 0)
    while(TRUE)
        string(FIND "${rest}" "\n```" at)
        if(at EQUAL -1)
            break()
        endif()
        # The text before the fence, and the comment that may end it.
        string(SUBSTRING "${rest}" 0 ${at} before)
        string(REGEX MATCHALL "\n" newlines "${before}\n")
        list(LENGTH newlines count)
        math(EXPR line "${line} + ${count}")
        set(fence_line ${line})
        math(EXPR first_line "${line} + 1")
        math(EXPR after_fence "${at} + 4")
        string(SUBSTRING "${rest}" ${after_fence} -1 rest)
        string(FIND "${rest}" "\n" end_of_info)
        string(SUBSTRING "${rest}" 0 ${end_of_info} info)
        string(STRIP "${info}" info)
        math(EXPR body_start "${end_of_info} + 1")
        string(SUBSTRING "${rest}" ${body_start} -1 rest)
        string(FIND "${rest}" "\n```" body_end)
        if(body_end EQUAL -1)
            string(APPEND failures "${doc_name}:${fence_line}: the block is not closed\n")
            break()
        endif()
        string(SUBSTRING "${rest}" 0 ${body_end} body)
        string(REGEX MATCHALL "\n" newlines "${body}\n\n")
        list(LENGTH newlines count)
        math(EXPR line "${line} + ${count}")
        math(EXPR after_body "${body_end} + 4")
        string(SUBSTRING "${rest}" ${after_body} -1 rest)

        set(comment "")
        string(FIND "${before}" "<!--" comment_at REVERSE)
        if(NOT comment_at EQUAL -1)
            string(SUBSTRING "${before}" ${comment_at} -1 comment)
            string(FIND "${comment}" "-->" comment_end)
            math(EXPR tail_at "${comment_end} + 3")
            string(SUBSTRING "${comment}" ${tail_at} -1 tail)
            string(STRIP "${tail}" tail)
            if(comment_end EQUAL -1 OR NOT tail STREQUAL "")
                set(comment "")
            else()
                math(EXPR inner "${comment_end} - 4")
                string(SUBSTRING "${comment}" 4 ${inner} comment)
                string(STRIP "${comment}" comment)
            endif()
        endif()

        string(REGEX REPLACE "[^a-zA-Z0-9]+" "_" id "${doc_name}_${fence_line}")
        if(info STREQUAL "cpp")
            set(source ${NOLT_WORK_DIR}/${id}.cpp)
            file(WRITE ${source} "${body}\n")
        elseif(info STREQUAL "cpp fragment")
            set(head "")
            set(parameters "")
            if(comment MATCHES "^fragment context:")
                string(REGEX REPLACE "^fragment context:[ \n]*" "" context "${comment}")
                # One line at a time, without CMake's list splitting of the C++ text.
                while(NOT context STREQUAL "")
                    string(FIND "${context}" "\n" eol)
                    if(eol EQUAL -1)
                        set(context_line "${context}")
                        set(context "")
                    else()
                        string(SUBSTRING "${context}" 0 ${eol} context_line)
                        math(EXPR next "${eol} + 1")
                        string(SUBSTRING "${context}" ${next} -1 context)
                    endif()
                    string(STRIP "${context_line}" stripped)
                    if(stripped MATCHES "^#" OR stripped MATCHES "^using ")
                        string(APPEND head "${stripped}\n")
                    elseif(NOT stripped STREQUAL "")
                        string(REGEX REPLACE ";$" "" stripped "${stripped}")
                        if(NOT parameters STREQUAL "")
                            string(APPEND parameters ", ")
                        endif()
                        string(APPEND parameters "${stripped}")
                    endif()
                endwhile()
            endif()
            set(source ${NOLT_WORK_DIR}/${id}.cpp)
            file(WRITE ${source} "${fragment_head}${head}\nvoid snippet_${id}(${parameters}) {\n"
                                 "#line ${first_line} \"${doc_name}\"\n${body}\n}\n")
        elseif(info STREQUAL "cmake" AND comment MATCHES "^snippet of: ")
            string(REGEX REPLACE "^snippet of: *" "" of "${comment}")
            file(READ ${NOLT_SOURCE_DIR}/${of} whole)
            string(REGEX REPLACE "\n[ \t]+" "\n" whole "\n${whole}\n")
            string(REPLACE "\n" ";" lines "${body}")
            foreach(cmake_line ${lines})
                string(STRIP "${cmake_line}" cmake_line)
                if(cmake_line STREQUAL "")
                    continue()
                endif()
                string(FIND "${whole}" "\n${cmake_line}\n" found)
                if(found EQUAL -1)
                    string(APPEND failures
                           "${doc_name}:${fence_line}: \"${cmake_line}\" is not a line of ${of}\n")
                endif()
            endforeach()
            math(EXPR checked "${checked} + 1")
            continue()
        else()
            continue()
        endif()
        execute_process(COMMAND ${NOLT_CXX_COMPILER} ${flags} -c ${source}
                                -o ${NOLT_WORK_DIR}/${id}.o
                        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
        math(EXPR compiled "${compiled} + 1")
        if(NOT rc EQUAL 0)
            string(APPEND failures "${doc_name}:${fence_line}: the snippet does not compile:\n${err}\n")
        endif()
    endwhile()
endforeach()

if(compiled EQUAL 0)
    string(APPEND failures "no C++ snippet found\n")
endif()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${compiled} C++ snippets compiled, ${checked} CMake snippets checked")
