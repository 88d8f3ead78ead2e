# voci.html: the program compiled to WebAssembly with Debian's emscripten, in
# one page with its terminal (xterm.js, from the npm registry at the version
# and checksum tools/web/package-lock.json pins, installed into the source tree
# by  npm ci --prefix tools/web ...). The page is made in the build folder,
# ${CMAKE_BINARY_DIR}/voci.html, by custom commands: it does not depend on the
# build's own compiler, so a cross build for Windows makes the same page.
#
# Debian's em++ runs its JavaScript tools with the node on the PATH and needs
# Debian's node modules (acorn): NODE_PATH points there, for a node installed
# from elsewhere.
set(VOCI_WEB_MODULES ${PROJECT_SOURCE_DIR}/tools/web/node_modules CACHE PATH
  "The npm packages of tools/web: the terminal the page inlines, and the tests' browser driver")
set(voci_xterm ${VOCI_WEB_MODULES}/@xterm/xterm)
if(NOT EXISTS ${voci_xterm}/lib/xterm.js)
  message(FATAL_ERROR "xterm.js is not installed: run in the source folder\n"
    "  npm ci --prefix tools/web --cache tools/web/cache/npm --ignore-scripts --no-audit --no-fund")
endif()
find_program(VOCI_EMXX em++ NO_CMAKE_FIND_ROOT_PATH)
find_program(VOCI_NODE node NO_CMAKE_FIND_ROOT_PATH)
if(NOT VOCI_EMXX OR NOT VOCI_NODE)
  message(FATAL_ERROR "The browser page needs em++ and node: apt-get install $(cat .ci/packages/web)")
endif()
set(VOCI_EMSCRIPTEN_NODE_PATH /usr/share/nodejs CACHE PATH "Where emscripten's tools find their node modules (acorn)")

# The picture of main's table learns the table's shape and place from voci.cpp's
# debug information, read with LLVM's tools (llvm-14 comes with Debian's
# emscripten).
find_program(VOCI_LLVM_DWARFDUMP NAMES llvm-dwarfdump-14 llvm-dwarfdump NO_CMAKE_FIND_ROOT_PATH)
find_program(VOCI_LLVM_OBJDUMP NAMES llvm-objdump-14 llvm-objdump NO_CMAKE_FIND_ROOT_PATH)
find_program(VOCI_LLVM_NM NAMES llvm-nm-14 llvm-nm NO_CMAKE_FIND_ROOT_PATH)
if(NOT VOCI_LLVM_DWARFDUMP OR NOT VOCI_LLVM_OBJDUMP OR NOT VOCI_LLVM_NM)
  message(FATAL_ERROR "The browser page needs llvm-dwarfdump, llvm-objdump and llvm-nm: apt-get install llvm-14")
endif()

set(voci_web_dir ${CMAKE_BINARY_DIR}/web)
set(voci_web_sources src/lettura.cpp console/flussi.cpp console/web/console.cpp console/web/sistema.cpp
  console/web/tabella.cpp)
list(TRANSFORM voci_web_sources PREPEND ${PROJECT_SOURCE_DIR}/)
file(GLOB voci_web_headers ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/console/*.h)
set(voci_web_compile -std=c++17 -Os -Wall -Wextra -Wpedantic -Werror -I${PROJECT_SOURCE_DIR}/src
  -I${PROJECT_SOURCE_DIR}/console)
# Asyncify lets a read wait for the page; the stack it puts aside at a wait
# is a few calls deep. Memory is fixed: the program allocates nothing of its
# own, and a run of any length stays within it.
set(voci_web_options ${voci_web_compile} -I${voci_web_dir}
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384 -sMODULARIZE=1 -sEXPORT_NAME=creaVoci
  -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sFILESYSTEM=0 -sINITIAL_MEMORY=2097152 -sTOTAL_STACK=262144
  # The page calls main itself, and waits for it: emscripten's own start
  # would lose main's return once a read has waited. exit then runs the
  # static destructors, which write what the streams still hold.
  -sINVOKE_RUN=0 -sEXPORTED_FUNCTIONS=_main,_exit,_voci_tabella_segui,_voci_tabella_ultimo -sEXPORTED_RUNTIME_METHODS=ccall
  # The calls the picture of the table hears of (console/web/tabella.cpp).
  -Wl,@${voci_web_dir}/avvolte.rsp)
# voci.cpp alone is compiled with debug information, which the link leaves
# out of the page: the same code, and the facts the picture needs.
add_custom_command(OUTPUT ${voci_web_dir}/voci.o
  COMMAND ${CMAKE_COMMAND} -E make_directory ${voci_web_dir}
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${VOCI_EMSCRIPTEN_NODE_PATH}
          ${VOCI_EMXX} ${voci_web_compile} -g -c ${PROJECT_SOURCE_DIR}/src/voci.cpp -o ${voci_web_dir}/voci.o
  DEPENDS ${PROJECT_SOURCE_DIR}/src/voci.cpp ${voci_web_headers}
  COMMENT "Compiling voci.cpp to WebAssembly, with debug information"
  VERBATIM)
add_custom_command(OUTPUT ${voci_web_dir}/tabella.json ${voci_web_dir}/tabella_forma.h ${voci_web_dir}/avvolte.rsp
  COMMAND ${VOCI_NODE} ${PROJECT_SOURCE_DIR}/cmake/web_tabella.js ${voci_web_dir}/voci.o ${voci_web_dir}
          ${VOCI_LLVM_DWARFDUMP} ${VOCI_LLVM_OBJDUMP} ${VOCI_LLVM_NM}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/web_tabella.js ${voci_web_dir}/voci.o
  COMMENT "Reading the table's shape and place from voci.cpp's debug information"
  VERBATIM)
add_custom_command(OUTPUT ${voci_web_dir}/voci_web.js ${voci_web_dir}/voci_web.wasm
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${VOCI_EMSCRIPTEN_NODE_PATH}
          ${VOCI_EMXX} ${voci_web_options} ${voci_web_dir}/voci.o ${voci_web_sources} -o ${voci_web_dir}/voci_web.js
  DEPENDS ${voci_web_dir}/voci.o ${voci_web_sources} ${voci_web_headers} ${voci_web_dir}/tabella_forma.h
          ${voci_web_dir}/avvolte.rsp
  COMMENT "Compiling voci to WebAssembly"
  VERBATIM)

set(VOCI_WEB_PAGE ${CMAKE_BINARY_DIR}/voci.html)
set(voci_web_inputs ${PROJECT_SOURCE_DIR}/console/web/voci.html ${voci_xterm}/css/xterm.css ${voci_xterm}/lib/xterm.js
  ${voci_web_dir}/voci_web.js ${voci_web_dir}/voci_web.wasm
  ${PROJECT_SOURCE_DIR}/console/web/tabella.css ${voci_web_dir}/tabella.json)
# The page's own scripts, in the order they run.
set(voci_web_scripts lettere.js lettore.js linea.js campo.js parlato.js passi.js sorgente.js tabella.js terminale.js disposizione.js
  risposte.js uscita.js corsa.js pagina.js)
list(TRANSFORM voci_web_scripts PREPEND ${PROJECT_SOURCE_DIR}/console/web/)
list(APPEND voci_web_inputs ${voci_web_scripts})
add_custom_command(OUTPUT ${VOCI_WEB_PAGE}
  COMMAND ${VOCI_NODE} ${PROJECT_SOURCE_DIR}/cmake/web_page.js ${VOCI_WEB_PAGE} ${voci_web_inputs}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/web_page.js ${voci_web_inputs}
  COMMENT "Putting voci.html together"
  VERBATIM)
add_custom_target(voci_html ALL DEPENDS ${VOCI_WEB_PAGE})
