# Makes the manual: one HTML document of every help page, in topic order, with
# a contents list; links between pages become links within the document.
# Run as: cmake -DPAGES_DIR=<dir> -DOUTPUT=<file> -P BuildManual.cmake
file(GLOB pages RELATIVE ${PAGES_DIR} ${PAGES_DIR}/*.html)
set(topics)
foreach(p ${pages})
  if(p MATCHES "^([0-9]+)\\.html$")
    list(APPEND topics ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT topics COMPARE NATURAL)

set(toc "")
set(body "")
foreach(t ${topics})
  file(READ ${PAGES_DIR}/${t}.html text)
  set(title "帮助 ${t}")
  if(text MATCHES "<h1>([^<]*)</h1>")
    set(title "${CMAKE_MATCH_1}")
  endif()
  string(REGEX REPLACE "href=\"([0-9]+)\\.html\"" "href=\"#topic-\\1\"" text "${text}")
  string(REGEX REPLACE "href=\"contents\\.html\"" "href=\"#contents\"" text "${text}")
  string(APPEND toc "<li><a href=\"#topic-${t}\">${title}</a></li>\n")
  string(APPEND body "<section id=\"topic-${t}\">\n${text}\n<p class=\"top\"><a href=\"#contents\">回到目录</a></p>\n</section>\n")
endforeach()

file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"zh-CN\">
<head>
<meta charset=\"utf-8\">
<title>Velmora操作说明</title>
<style>
body { font-family: sans-serif; max-width: 60em; margin: 2em auto; line-height: 1.6; }
section { border-top: 1px solid #bbb; margin-top: 2em; }
table { border-collapse: collapse; }
td, th { border: 1px solid #bbb; padding: 0.2em 0.5em; vertical-align: top; }
p.top { font-size: smaller; }
@media print { section { page-break-before: always; } p.top { display: none; } }
</style>
</head>
<body>
<h1 id=\"contents\">Velmora操作说明</h1>
<p>本说明收录了程序里每个“帮助”按钮打开的帮助页。在程序里按各屏幕上的“帮助”按钮，可以直接看到该屏幕的说明。</p>
<ol>
${toc}</ol>
${body}</body>
</html>
")
