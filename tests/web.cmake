# The browser page, voci.html, in Debian's chromium, headless, driven by
# puppeteer-core (tools/web, pinned; it is pointed at that chromium and
# downloads nothing). Each file under web/ is one test here, with a browser
# of its own; node's test runner reports its cases one by one.
voci_need(web "the browser page's tests (web_*)" node chromium)
if(NOT web)
  return()
endif()
if(NOT EXISTS ${VOCI_WEB_MODULES}/puppeteer-core/package.json)
  voci_leave_out("the browser page's tests (web_*)"
    "no puppeteer-core: npm ci --prefix tools/web --cache tools/web/cache/npm --ignore-scripts --no-audit --no-fund")
  return()
endif()
foreach(name IN ITEMS transcripts keyboard offline files linea tabella)
  add_test(NAME web_${name} COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/${name}.test.mjs)
  set_tests_properties(web_${name} PROPERTIES
    ENVIRONMENT "VOCI_PAGE=${VOCI_WEB_PAGE};VOCI_CHROMIUM=${VOCI_TOOL_chromium};VOCI_WEB_MODULES=${VOCI_WEB_MODULES};TRANSCRIPTS_DIR=${CMAKE_CURRENT_SOURCE_DIR}/transcripts;VOCI_NATIVE=$<TARGET_FILE:voci>"
    TIMEOUT 300)
endforeach()
# The table made 7 rows of 40 bytes in a copy of the exercise, which is built
# and run natively and then built as the page: the picture's tests run
# against that page, at that size.
add_test(NAME web_resized_table COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/resized_table_test.sh ${PROJECT_SOURCE_DIR}
  ${CMAKE_CXX_COMPILER} page)
set_tests_properties(web_resized_table PROPERTIES
  ENVIRONMENT "CMAKE=${CMAKE_COMMAND};VOCI_NODE=${VOCI_TOOL_node};VOCI_CHROMIUM=${VOCI_TOOL_chromium};VOCI_WEB_MODULES=${VOCI_WEB_MODULES}"
  TIMEOUT 900)
