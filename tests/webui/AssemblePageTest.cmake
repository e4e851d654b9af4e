# Runs the page assembler on small pieces written with every kind of line end (LF,
# CR LF, a lone CR, no final line end) and checks the bytes it writes, the line map,
# and that a frame with a missing or repeated slot, or an empty piece, stops the build.
#   ASSEMBLER  the assembler script
#   WORK_DIR   a scratch folder

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/src")

function(write name text)
    file(WRITE "${WORK_DIR}/src/${name}" "${text}")
endfunction()

function(assemble frame styles app news result)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -DSOURCE_ROOT=${WORK_DIR}/src -DFRAME=${frame} -DSTYLES=${styles}
                -DAPP_SCRIPT=${app} -DNEWS_SCRIPT=${news}
                -DOUTPUT=${WORK_DIR}/out.html -DLINE_MAP=${WORK_DIR}/out.tsv -P "${ASSEMBLER}"
        RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
    set(${result} ${code} PARENT_SCOPE)
endfunction()

write(frame.html "<head>\r\n<style>\r\n@@styles@@\r\n</style>\r\n<script>\r\n@@app-script@@\r\n</script>\r\n<script>\r\n@@news-script@@\r\n</script>\r\n")
write(a.css "a{}\n")
write(b.css "b{}\r\nc{}")
write(x.js "one();\r\rtwo();\n\n\n")
write(y.js "if (x) {\n  y();\n}\n")
write(n.js "news();\n")

assemble(frame.html "a.css|b.css" "x.js|y.js" "n.js" code)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "the assembler failed on good pieces")
endif()

string(CONCAT expected_text
    "<head>\r\n<style>\r\na{}\r\n\r\nb{}\r\nc{}\r\n</style>\r\n"
    "<script>\r\n  one();\r\n\r\n  two();\r\n\r\n  if (x) {\r\n    y();\r\n  }\r\n</script>\r\n"
    "<script>\r\n  news();\r\n</script>\r\n")
# Compared as hex: file(READ) as text would drop the very CRs under test.
file(WRITE "${WORK_DIR}/expected.html" "${expected_text}")
file(READ "${WORK_DIR}/out.html" got HEX)
file(READ "${WORK_DIR}/expected.html" want HEX)
if(NOT got STREQUAL want)
    message(FATAL_ERROR "assembled bytes differ:\n${got}\nexpected:\n${want}")
endif()

file(READ "${WORK_DIR}/out.tsv" map)
set(expected_map "3\t1\t0\ta.css\n5\t2\t0\tb.css\n9\t3\t2\tx.js\n13\t3\t2\ty.js\n18\t1\t2\tn.js\n")
if(NOT map STREQUAL expected_map)
    message(FATAL_ERROR "line map differs:\n${map}\nexpected:\n${expected_map}")
endif()

write(no-news.html "<style>\n@@styles@@\n</style>\n<script>\n@@app-script@@\n</script>\n")
write(twice.html "@@styles@@\n@@styles@@\n@@app-script@@\n@@news-script@@\n")
write(empty.js "\r\n\n")
foreach(bad "no-news.html;a.css;x.js;n.js" "twice.html;a.css;x.js;n.js" "frame.html;a.css;empty.js;n.js"
            "frame.html;a.css;missing.js;n.js")
    list(GET bad 0 frame)
    list(GET bad 1 styles)
    list(GET bad 2 app)
    list(GET bad 3 news)
    assemble(${frame} ${styles} ${app} ${news} code)
    if(code EQUAL 0)
        message(FATAL_ERROR "the assembler accepted ${bad}")
    endif()
endforeach()
