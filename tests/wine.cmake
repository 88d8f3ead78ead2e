# The Windows build, cross-compiled from this same source tree, run under wine
# by the dialogue tests that need no terminal.

voci_need(wine_tests "the Windows build's tests under wine" x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump
  wine wineboot wineserver sh)
if(NOT wine_tests)
  return()
endif()
include(${PROJECT_SOURCE_DIR}/cmake/windows_build.cmake)
set(WINE ${VOCI_TOOL_wine})
set(WINEBOOT ${VOCI_TOOL_wineboot})
set(WINESERVER ${VOCI_TOOL_wineserver})
set(MINGW_OBJDUMP ${VOCI_TOOL_x86_64_w64_mingw32_objdump})
set(MINGW_CXX ${VOCI_TOOL_x86_64_w64_mingw32_g___posix})

# One wine prefix in the build tree. Its server is started apart, with its
# streams on /dev/null: started by a test's own wine, it would inherit that
# test's pipes and keep them open after the program has ended. It is kept up
# (-p) for the whole run: a server that ends with its last process makes a
# process that connects as it shuts down fail before the program starts. A
# server already up (ctest --repeat runs the set-up again, or a wine run by
# hand in this prefix started one that ends) cannot be told to stay, so it is
# stopped and started again; one that is already gone needs no stopping.
# Wine's log is off but for its memory set-up's errors, which say when it
# could not start a program (readme_build_test.sh, support/process.h).
set(wine_environment WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all,err+virtual)
# Set up with TMPDIR unset: set up with TMPDIR pointing at a private folder
# (mode 0700), the prefix's programs could not start the command interpreter,
# so "cls" and "pause" failed at the console while the rest of the dialogue
# went on.
# Its output goes to a file beside the prefix, not to ctest: the server and
# the programs the set-up leaves running would hold ctest's pipe open. The
# file is shown if the set-up fails. A prefix's own last steps go between the
# two halves ($0 wineserver, $1 wineboot).
set(wine_set_up_start "unset TMPDIR; log=\"$WINEPREFIX.log\"; mkdir -p \"$WINEPREFIX\" && { { \"$0\" -p || { \"$0\" -k; \"$0\" -w; \"$0\" -p; }; } && \"$1\" -i")
set(wine_set_up_end "; } </dev/null >\"$log\" 2>&1 || { echo \"wine's set-up failed; what it wrote:\"; cat \"$log\"; exit 1; }")
add_test(NAME wine_start COMMAND sh -c "${wine_set_up_start}${wine_set_up_end}" ${WINESERVER} ${WINEBOOT})
add_test(NAME wine_stop COMMAND sh -c "\"$0\" -k || true" ${WINESERVER})
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_environment}" TIMEOUT 300)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${wine_environment}")

# A second prefix, where the command interpreter cannot start: its ComSpec, in
# the registry, names a program that does not exist, as when a lab's policy
# blocks cmd.exe. Set up and stopped with the first.
set(wine_prefix_without_cmd ${CMAKE_BINARY_DIR}/wine-prefix-without-cmd)
set(wine_environment_without_cmd WINEPREFIX=${wine_prefix_without_cmd} WINEDEBUG=-all)
add_test(NAME wine_start_without_cmd COMMAND sh -c
  "${wine_set_up_start} && \"$2\" reg add \"$3\" /v ComSpec /d \"$4\" /f${wine_set_up_end}"
  ${WINESERVER} ${WINEBOOT} ${WINE} [[HKLM\System\CurrentControlSet\Control\Session Manager\Environment]]
  [[C:\nowhere\cmd.exe]])
add_test(NAME wine_stop_without_cmd COMMAND sh -c "\"$0\" -k || true" ${WINESERVER})
set_tests_properties(wine_start_without_cmd PROPERTIES FIXTURES_SETUP wine
  ENVIRONMENT "${wine_environment_without_cmd}" TIMEOUT 300)
set_tests_properties(wine_stop_without_cmd PROPERTIES FIXTURES_CLEANUP wine
  ENVIRONMENT "${wine_environment_without_cmd}")

add_executable(wine_dialogue_test transcript_test.cpp pipe_dialogue_test.cpp windows_input_test.cpp)
target_link_libraries(wine_dialogue_test PRIVATE test_support GTest::gtest_main)
target_compile_definitions(wine_dialogue_test PRIVATE VOCI_PATH="${VOCI_WINDOWS_DIR}/voci.exe" VOCI_RUNNER="${WINE}"
  VOCI_WINEPREFIX="${CMAKE_BINARY_DIR}/wine-prefix" TRANSCRIPTS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/transcripts")
add_dependencies(wine_dialogue_test voci_windows)
gtest_discover_tests(wine_dialogue_test DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_PREFIX wine.
  PROPERTIES FIXTURES_REQUIRED wine)

# The Windows build at a real console: wine run from a shell in a tmux pane.
voci_need(wine_console "the Windows build at a console (wine_console_test)" tmux)
if(wine_console)
  add_executable(wine_console_test wine_console_test.cpp)
  target_link_libraries(wine_console_test PRIVATE tmux_support GTest::gtest_main)
  target_compile_definitions(wine_console_test PRIVATE VOCI_PATH="${VOCI_WINDOWS_DIR}/voci.exe" VOCI_RUNNER="${WINE}"
    VOCI_WINEPREFIX="${CMAKE_BINARY_DIR}/wine-prefix" VOCI_WINEPREFIX_WITHOUT_CMD="${wine_prefix_without_cmd}")
  add_dependencies(wine_console_test voci_windows)
  # tmux sends and shows the typed letters as UTF-8 only in a UTF-8 locale.
  gtest_discover_tests(wine_console_test DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_PREFIX wine.
    PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT LANG=C.UTF-8 TIMEOUT 300)
endif()

# The README's command for building voci.exe without CMake, run as it stands
# there with Debian's name for the same compiler; the result is checked on
# every transcript under wine.
voci_need(perl "the README's build command for Windows (wine.readme_build_with_mingw)" perl)
if(perl)
  add_test(NAME wine.readme_build_with_mingw COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/readme_build_test.sh
    ${PROJECT_SOURCE_DIR} voci.exe ${MINGW_CXX} ${WINE})
  set_tests_properties(wine.readme_build_with_mingw PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}")
endif()

# Which failed runs that test makes again, checked with the host's compiler
# and a runner that fails as told before it runs the program, once (a mark in
# the scratch folder says it has failed) or every time: only wine's start
# failure, only once, and never a failure of the program's own. Each case:
# name, the runner's line, once or always, the test's status, and the runs it
# reports as made again: a number, or "each" for every run it reports failed.
foreach(case IN ITEMS
    "start_failure_once|wine client error:0: recvmsg: Connection reset by peer|once|0|1"
    "start_failure_every_time|wine client error:0: recvmsg: Connection reset by peer|always|1|each"
    "address_taken_once|err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018|once|0|1"
    "program_failure_once|voci: standard input: Bad file descriptor|once|1|0")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(POP_FRONT case)
  add_test(NAME wine.readme_build_runs_again_${name} COMMAND sh -c [[
    runner='when=$0 line=$1; shift; [ "$when" = once ] && [ -e failed ] && exec "$@"; : > failed; echo "$line" >&2; exit 1'
    log=$(mktemp) && trap 'rm -f "$log"' EXIT || exit 1
    status=0
    sh "$0" "$1" voci "$2" sh -c "$runner" "$4" "$3" > "$log" 2>&1 || status=$?
    cat "$log"
    again=$(grep -c 'wine did not start the program, run again' "$log")
    failed=$(grep -c 'status 1, standard error:' "$log")
    echo "status $status, runs made again: $again, runs failed: $failed"
    want=$6
    [ "$want" != each ] || want=$failed
    [ "$status" -eq "$5" ] && [ "$again" -eq "$want" ] && { [ "$want" -gt 0 ] || [ "$6" = 0 ]; } &&
      grep -qF "$3" "$log"]]
    ${CMAKE_CURRENT_SOURCE_DIR}/readme_build_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER} ${case})
endforeach()

# The executable stands alone: it imports only DLLs that every Windows has,
# and a release carries no symbol table.
add_test(NAME windows_executable_imports_only_system_dlls COMMAND sh -c
  "\"$0\" -p \"$1\" | grep 'DLL Name' > imports && test -s imports && ! grep -viE 'DLL Name: (kernel32|msvcrt|user32|advapi32|shell32|ws2_32|api-ms-win-[a-z0-9-]+)\\.dll' imports"
  ${MINGW_OBJDUMP} ${VOCI_WINDOWS_DIR}/voci.exe)
add_test(NAME windows_executable_is_stripped COMMAND sh -c "\"$0\" -t \"$1\" | grep -q 'no symbols'"
  ${MINGW_OBJDUMP} ${VOCI_WINDOWS_DIR}/voci.exe)
