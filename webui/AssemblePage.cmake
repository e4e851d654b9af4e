# Assembles the page document from its sources (run with cmake -P):
#   FRAME        the document's frame, with the slot lines @@styles@@, @@app-script@@ and @@news-script@@
#   STYLES       style sheets, in order, into the one style block
#   APP_SCRIPT   pieces of the application script, in order, into the first script block's scope
#   NEWS_SCRIPT  pieces of the news script, in order, into the second script block's scope
#   SOURCE_ROOT  the folder the piece paths are relative to
#   OUTPUT       the assembled document
#   LINE_MAP     where each piece landed: "first line<TAB>line count<TAB>indent<TAB>path" per piece
#   MAKER_ADDRESSES  the C++ header that holds `makerHomePage`; the token @@maker-host@@ in the
#                    sources becomes its host name, so the page never carries a copy of the address
# The lists are separated by "|", since the pieces' text is full of the semicolons that
# CMake lists use. Pieces are joined by one blank line; script lines are indented by two
# spaces inside their block's scope. Every line of the result ends in CR LF, whatever the
# sources use.

foreach(required FRAME SOURCE_ROOT OUTPUT LINE_MAP)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "AssemblePage: ${required} is not set")
    endif()
endforeach()

# The text of one source file with LF line ends and exactly one final line end.
function(read_source path out)
    if(NOT EXISTS "${SOURCE_ROOT}/${path}")
        message(FATAL_ERROR "AssemblePage: ${SOURCE_ROOT}/${path} does not exist")
    endif()
    file(READ "${SOURCE_ROOT}/${path}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\r" "\n" text "${text}")
    string(REGEX REPLACE "\n+$" "" text "${text}")
    if(text STREQUAL "")
        message(FATAL_ERROR "AssemblePage: ${path} is empty")
    endif()
    set(${out} "${text}\n" PARENT_SCOPE)
endfunction()

function(count_lines text out)
    string(REGEX MATCHALL "\n" breaks "${text}")
    list(LENGTH breaks n)
    set(${out} ${n} PARENT_SCOPE)
endfunction()

set(document "")
set(line_map "")

# Appends one slot's pieces to the document and records where each begins.
macro(append_pieces pieces indent)
    string(REPLACE "|" ";" _paths "${pieces}")
    set(_first TRUE)
    foreach(_path IN LISTS _paths)
        read_source("${_path}" _text)
        if(NOT "${indent}" STREQUAL "")
            # Blank lines stay empty, so no line ends in spaces.
            string(REGEX REPLACE "\n([^\n])" "\n${indent}\\1" _text "\n${_text}")
            string(SUBSTRING "${_text}" 1 -1 _text)
        endif()
        if(NOT _first)
            string(APPEND document "\n")
        endif()
        set(_first FALSE)
        count_lines("${document}" _before)
        count_lines("${_text}" _count)
        math(EXPR _start "${_before} + 1")
        string(LENGTH "${indent}" _indent_width)
        string(APPEND line_map "${_start}\t${_count}\t${_indent_width}\t${_path}\n")
        string(APPEND document "${_text}")
    endforeach()
endmacro()

read_source("${FRAME}" frame)
set(rest "${frame}")
foreach(slot styles app-script news-script)
    set(marker "@@${slot}@@\n")
    string(FIND "${rest}" "${marker}" at)
    if(at LESS 0)
        message(FATAL_ERROR "AssemblePage: the frame has no line @@${slot}@@")
    endif()
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(LENGTH "${marker}" marker_length)
    math(EXPR after "${at} + ${marker_length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(FIND "${rest}" "${marker}" again)
    if(NOT again LESS 0)
        message(FATAL_ERROR "AssemblePage: the frame has more than one line @@${slot}@@")
    endif()

    string(APPEND document "${before}")
    if(slot STREQUAL "styles")
        append_pieces("${STYLES}" "")
    elseif(slot STREQUAL "app-script")
        append_pieces("${APP_SCRIPT}" "  ")
    else()
        append_pieces("${NEWS_SCRIPT}" "  ")
    endif()
endforeach()
string(APPEND document "${rest}")

string(FIND "${document}" "@@maker-host@@" host_at)
if(NOT host_at LESS 0)
    if(NOT DEFINED MAKER_ADDRESSES)
        message(FATAL_ERROR "AssemblePage: the page names the maker's host but MAKER_ADDRESSES is not set")
    endif()
    file(READ "${MAKER_ADDRESSES}" addresses)
    if(NOT addresses MATCHES "makerHomePage = \"https://([A-Za-z0-9.-]+)[/\"]")
        message(FATAL_ERROR "AssemblePage: no https makerHomePage with a plain host name in ${MAKER_ADDRESSES}")
    endif()
    string(REPLACE "@@maker-host@@" "${CMAKE_MATCH_1}" document "${document}")
endif()

string(REPLACE "\n" "\r\n" document "${document}")
file(WRITE "${OUTPUT}.tmp" "${document}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
file(WRITE "${LINE_MAP}" "${line_map}")
