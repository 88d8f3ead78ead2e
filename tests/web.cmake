# The browser page, voci.html, through node's test runner, which reports each
# file's cases one by one; each file under web/ is one test here, and each
# behaviour is tested once, where it costs least.
# - linea.test.mjs, the page's line discipline, lettere.test.mjs, its
#   lead-byte rule against the program's, lettore.test.mjs, its reader of
#   the program's output, disposizione.test.mjs, the terminal's letters at
#   every width, and orca_speech.test.mjs, the reader of Orca's log, run in
#   node alone.
# - The others drive the page in a browser started for that file: Debian's
#   chromium, headless, through puppeteer-core (tools/web, pinned; it is
#   pointed at that chromium and downloads nothing).
# - engines.test.mjs is one table of cases, what may differ between engines,
#   run in the two engines besides Chromium (whose files above hold every
#   case), one test each: Firefox (Debian's firefox-esr, headless, through
#   puppeteer-core over WebDriver BiDi); WebKitGTK (webkit2gtk-driver's
#   WebKitWebDriver, through selenium-webdriver, tools/web too, on an Xvfb
#   the test starts and ends; procps's kill ends what is left of it should the
#   test itself be killed).
set(voci_web_env "VOCI_PAGE=${VOCI_WEB_PAGE};VOCI_WEB_MODULES=${VOCI_WEB_MODULES};TRANSCRIPTS_DIR=${CMAKE_CURRENT_SOURCE_DIR}/transcripts;VOCI_NATIVE=$<TARGET_FILE:voci>")

voci_need(web_node "the page's line discipline, lead-byte rule, output reader and letter size, and the reader of Orca's log (web_linea, web_lettere, web_lettore, web_disposizione, web_orca_speech)" node)
if(web_node)
  add_test(NAME web_linea COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/linea.test.mjs)
  set_tests_properties(web_linea PROPERTIES TIMEOUT 120)
  # The rule printed by the program's own code, for every byte.
  add_executable(byte_annunciati byte_annunciati.cpp)
  target_link_libraries(byte_annunciati PRIVATE voci_lettura)
  add_test(NAME web_lettere COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/lettere.test.mjs)
  set_tests_properties(web_lettere PROPERTIES
    ENVIRONMENT "VOCI_BYTE_ANNUNCIATI=$<TARGET_FILE:byte_annunciati>" TIMEOUT 120)
  # The one reader of the program's output, and what the echo and the screen
  # reader make of it.
  add_test(NAME web_lettore COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/lettore.test.mjs)
  set_tests_properties(web_lettore PROPERTIES TIMEOUT 120)
  add_test(NAME web_disposizione COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/disposizione.test.mjs)
  set_tests_properties(web_disposizione PROPERTIES TIMEOUT 120)
  # The reader of Orca's log, which the Orca tests hear the page through.
  add_test(NAME web_orca_speech COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/orca_speech.test.mjs)
  set_tests_properties(web_orca_speech PROPERTIES TIMEOUT 120)
endif()

function(voci_need_web_module result tests module)
  if(EXISTS ${VOCI_WEB_MODULES}/${module}/package.json)
    set(${result} TRUE PARENT_SCOPE)
  else()
    voci_leave_out("${tests}"
      "no ${module}: npm ci --prefix tools/web --cache tools/web/cache/npm --ignore-scripts --no-audit --no-fund")
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(voci_chromium_tests "the browser page's tests in chromium (web_keyboard, web_offline, web_files, web_touch, web_paste, web_access, web_tabella)")
voci_need(web "${voci_chromium_tests}" node chromium)
if(web)
  voci_need_web_module(web "${voci_chromium_tests}" puppeteer-core)
endif()
if(web)
  foreach(name IN ITEMS keyboard offline files touch paste access tabella)
    add_test(NAME web_${name} COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/${name}.test.mjs)
    set_tests_properties(web_${name} PROPERTIES
      ENVIRONMENT "${voci_web_env};VOCI_CHROMIUM=${VOCI_TOOL_chromium}" TIMEOUT 300)
  endforeach()
endif()

set(voci_firefox_tests "the page's cases in Firefox (web_engine_firefox)")
voci_need(web_firefox "${voci_firefox_tests}" node firefox-esr)
if(web_firefox)
  voci_need_web_module(web_firefox "${voci_firefox_tests}" puppeteer-core)
endif()
set(voci_webkit_tests "the page's cases in WebKitGTK (web_engine_webkit)")
voci_need(web_webkit "${voci_webkit_tests}" node WebKitWebDriver Xvfb sh env kill)
if(web_webkit)
  voci_need_web_module(web_webkit "${voci_webkit_tests}" selenium-webdriver)
endif()
foreach(engine IN ITEMS firefox webkit)
  if(web_${engine})
    add_test(NAME web_engine_${engine} COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/engines.test.mjs)
    set_tests_properties(web_engine_${engine} PROPERTIES
      ENVIRONMENT "${voci_web_env};VOCI_ENGINE=${engine};VOCI_CHROMIUM=${VOCI_TOOL_chromium};VOCI_FIREFOX=${VOCI_TOOL_firefox_esr};VOCI_WEBKIT_DRIVER=${VOCI_TOOL_WebKitWebDriver};VOCI_XVFB=${VOCI_TOOL_Xvfb}"
      TIMEOUT 300)
  endif()
endforeach()
# Many saves in one WebKitGTK session (its browser's downloads bar takes the
# page's height, 13 downloads at most), in a session of their own.
if(web_webkit)
  add_test(NAME web_save_webkit COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/salva.test.mjs)
  set_tests_properties(web_save_webkit PROPERTIES
    ENVIRONMENT "${voci_web_env};VOCI_WEBKIT_DRIVER=${VOCI_TOOL_WebKitWebDriver};VOCI_XVFB=${VOCI_TOOL_Xvfb}" TIMEOUT 300)
endif()
# The picture against a model of memory, for random answers files: many in
# Chromium, a few in Firefox and WebKitGTK.
set(voci_model_files_chromium 40)
set(voci_model_files_firefox 4)
set(voci_model_files_webkit 3)
foreach(engine IN ITEMS chromium firefox webkit)
  set(found ${web})
  if(NOT engine STREQUAL "chromium")
    set(found ${web_${engine}})
  endif()
  if(found AND TARGET answers_file)
    add_test(NAME web_tabella_modello_${engine} COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/tabella_modello.test.mjs)
    set_tests_properties(web_tabella_modello_${engine} PROPERTIES
      ENVIRONMENT "${voci_web_env};VOCI_ENGINE=${engine};VOCI_MODEL_FILES=${voci_model_files_${engine}};VOCI_ANSWERS_FILE=$<TARGET_FILE:answers_file>;VOCI_CHROMIUM=${VOCI_TOOL_chromium};VOCI_FIREFOX=${VOCI_TOOL_firefox_esr};VOCI_WEBKIT_DRIVER=${VOCI_TOOL_WebKitWebDriver};VOCI_XVFB=${VOCI_TOOL_Xvfb}"
      TIMEOUT 900)
  endif()
endforeach()
# What Debian's Orca says over the page, one test per engine (orca.test.mjs):
# each starts a desktop of its own (Xvfb, dbus-daemon, at-spi-bus-launcher,
# speech-dispatcher through libao's null driver, Orca under script so that its
# log comes line by line) and types with xdotool. One Orca at a time: Orca
# refuses to start beside another.
foreach(engine IN ITEMS chromium firefox webkit)
  set(browser chromium)
  if(engine STREQUAL "firefox")
    set(browser firefox-esr)
  elseif(engine STREQUAL "webkit")
    set(browser WebKitWebDriver)
  endif()
  set(tests "what Orca says over the page in ${engine} (web_orca_${engine})")
  voci_need(found "${tests}" node ${browser} orca Xvfb xdotool setxkbmap dbus-daemon dbus-send gsettings speech-dispatcher
    script /usr/libexec/at-spi-bus-launcher)
  if(found)
    voci_need_web_module(found "${tests}" puppeteer-core)
  endif()
  if(found AND engine STREQUAL "webkit")
    voci_need_web_module(found "${tests}" selenium-webdriver)
  endif()
  if(found)
    add_test(NAME web_orca_${engine} COMMAND ${VOCI_TOOL_node} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/web/orca.test.mjs)
    set_tests_properties(web_orca_${engine} PROPERTIES
      ENVIRONMENT "${voci_web_env};VOCI_ENGINE=${engine};VOCI_CHROMIUM=${VOCI_TOOL_chromium};VOCI_FIREFOX=${VOCI_TOOL_firefox_esr};VOCI_WEBKIT_DRIVER=${VOCI_TOOL_WebKitWebDriver};VOCI_XVFB=${VOCI_TOOL_Xvfb};VOCI_ORCA=${VOCI_TOOL_orca};VOCI_XDOTOOL=${VOCI_TOOL_xdotool};VOCI_DBUS_DAEMON=${VOCI_TOOL_dbus_daemon};VOCI_SPEECHD=${VOCI_TOOL_speech_dispatcher}"
      RESOURCE_LOCK orca TIMEOUT 600)
  endif()
endforeach()
# The table made 7 rows of 40 bytes in a copy of the exercise, built as the
# page (resized_table_runs_at_its_new_size runs its dialogue natively): the
# picture's cases that depend on the table's shape run against that page.
if(web)
  add_test(NAME web_resized_table COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/resized_table_test.sh ${PROJECT_SOURCE_DIR}
    ${CMAKE_CXX_COMPILER} page)
  set_tests_properties(web_resized_table PROPERTIES
    ENVIRONMENT "CMAKE=${CMAKE_COMMAND};VOCI_NODE=${VOCI_TOOL_node};VOCI_CHROMIUM=${VOCI_TOOL_chromium};VOCI_WEB_MODULES=${VOCI_WEB_MODULES}"
    TIMEOUT 900)
endif()
