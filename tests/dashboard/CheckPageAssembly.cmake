# The page assembler: its base64 against RFC 4648's own examples, and the shipped dashboard made
# again twice from its sources, byte for byte the page in dist/.
#   cmake -DASSEMBLER=... -DSOURCES=<src folder> -DSHIPPED=<dist page> -DWORK=<folder> -P ...
cmake_minimum_required(VERSION 3.25)

function(fail message)
    message(FATAL_ERROR "FAIL: ${message}")
endfunction()

function(assemble page output)
    execute_process(COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -DOUTPUT=${output} -P ${ASSEMBLER}
                    RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        fail("assembling ${page}: ${errors}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/media)

# Every padding case, an empty file, and bytes that need all bits of a group.
set(_cases "f Zg==" "fo Zm8=" "foo Zm9v" "foob Zm9vYg==" "fooba Zm9vYmE=" "foobar Zm9vYmFy")
set(_page "<p>\n<!--#include part.txt-->\n</p>\n")
set(_expected "<p>\nThe part; [with] \\\\ and \${x}\n</p>\n")
file(WRITE ${WORK}/part.txt "The part; [with] \\\\ and \${x}\n")
foreach(_case IN LISTS _cases)
    string(REGEX MATCH "^[a-z]+" _text "${_case}")
    string(REGEX MATCH "[^ ]+$" _base64 "${_case}")
    file(WRITE ${WORK}/media/${_text} "${_text}")
    string(APPEND _page "<a href=\"data:,<!--#base64 media/${_text}-->\">\n")
    string(APPEND _expected "<a href=\"data:,${_base64}\">\n")
endforeach()
file(WRITE ${WORK}/media/empty "")
string(APPEND _page "[<!--#base64 media/empty-->]\n")
string(APPEND _expected "[]\n")
string(ASCII 255 254 253 _high)
file(WRITE ${WORK}/media/high "${_high}")
string(APPEND _page "<!--#base64 media/high-->\n")
string(APPEND _expected "//79\n")
file(WRITE ${WORK}/page.html "${_page}")
assemble(${WORK}/page.html ${WORK}/out.html)
file(READ ${WORK}/out.html _got)
if(NOT _got STREQUAL _expected)
    fail("the assembled test page is\n${_got}\ninstead of\n${_expected}")
endif()

# A marker the assembler does not know, or a missing file, stops the build.
foreach(_wrong "<!--#includ part.txt-->\n" "<!--#include missing.txt-->\n")
    file(WRITE ${WORK}/wrong.html "${_wrong}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DPAGE=${WORK}/wrong.html -DOUTPUT=${WORK}/wrong.out
                            -P ${ASSEMBLER}
                    RESULT_VARIABLE _result OUTPUT_QUIET ERROR_QUIET)
    if(_result EQUAL 0)
        fail("a page with ${_wrong} was assembled")
    endif()
endforeach()

# The dashboard itself: twice the same bytes, and those of the page the build shipped.
assemble(${SOURCES}/page.html ${WORK}/first.html)
assemble(${SOURCES}/page.html ${WORK}/second.html)
file(SHA256 ${WORK}/first.html _first)
file(SHA256 ${WORK}/second.html _second)
file(SHA256 ${SHIPPED} _shipped)
if(NOT _first STREQUAL _second)
    fail("two runs of the assembler give two different pages")
endif()
if(NOT _first STREQUAL _shipped)
    fail("${SHIPPED} is not the page its sources make: build the target quorvane_htdocs")
endif()
message(STATUS "page assembly ok: ${_first}")
