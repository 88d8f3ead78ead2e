# What each group of tests needs, looked for at configure. A tool is a program
# on the PATH (its path is kept in the cache as VOCI_TOOL_<name>, with any
# character that cannot be in a variable's name as _) or a file that must
# exist (/proc/self/syscall).

# Notes that a group is left out, with the reason, in one line; with
# VOCI_REQUIRE_ALL_TESTS the configure fails at the end, naming them all.
function(voci_leave_out tests reason)
  message(STATUS "Tests left out: ${tests}: ${reason}")
  set_property(GLOBAL APPEND PROPERTY VOCI_TESTS_LEFT_OUT "${tests} (${reason})")
endfunction()

# Sets result to TRUE when every tool is there; otherwise to FALSE, and the
# tests are left out.
function(voci_need result tests)
  set(missing "")
  foreach(tool IN LISTS ARGN)
    if(IS_ABSOLUTE "${tool}")
      if(NOT EXISTS "${tool}")
        list(APPEND missing "${tool}")
      endif()
    else()
      string(MAKE_C_IDENTIFIER "VOCI_TOOL_${tool}" variable)
      # Only the PATH: the tests start their tools by name.
      find_program(${variable} "${tool}" NO_DEFAULT_PATH PATHS ENV PATH)
      if(NOT ${variable})
        list(APPEND missing "${tool}")
      endif()
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    voci_leave_out("${tests}" "no ${missing}")
    set(${result} FALSE PARENT_SCOPE)
  else()
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

# For a few tests inside a test program: when a tool is missing, their
# GoogleTest pattern is added to the filter of tests left out.
function(voci_need_for filter tests pattern)
  voci_need(found "${tests}" ${ARGN})
  if(NOT found)
    string(JOIN ":" joined ${${filter}} "${pattern}")
    set(${filter} "${joined}" PARENT_SCOPE)
  endif()
endfunction()

# For tests that attach a tracer to a program already running, which is not
# the tracer's child: Yama's ptrace_scope (Ubuntu's default is 1) lets only
# root do that at 1 and 2, and nobody at 3. Where it cannot be done, their
# pattern is added to the filter of tests left out.
set(VOCI_PTRACE_SCOPE_FILE /proc/sys/kernel/yama/ptrace_scope CACHE FILEPATH
  "Yama's ptrace_scope, read to tell whether the tests may attach a tracer to a running program")
mark_as_advanced(VOCI_PTRACE_SCOPE_FILE)
function(voci_need_attach filter tests pattern)
  if(NOT EXISTS "${VOCI_PTRACE_SCOPE_FILE}")
    return()
  endif()
  file(READ "${VOCI_PTRACE_SCOPE_FILE}" scope)
  string(STRIP "${scope}" scope)
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(scope GREATER_EQUAL 3 OR (scope GREATER_EQUAL 1 AND NOT uid STREQUAL "0"))
    voci_leave_out("${tests}" "Yama's ptrace_scope is ${scope} for user ${uid}")
    string(JOIN ":" joined ${${filter}} "${pattern}")
    set(${filter} "${joined}" PARENT_SCOPE)
  endif()
endfunction()

# GNU time (the -f option and the peak memory): /usr/bin/time on Linux,
# gtime where another system's time stands at /usr/bin/time.
function(voci_is_gnu_time result candidate)
  execute_process(COMMAND ${candidate} --version OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  if(NOT out MATCHES "GNU")
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
macro(voci_find_gnu_time)
  find_program(GNU_TIME NAMES gtime time PATHS /usr/bin /usr/local/bin /opt/homebrew/bin VALIDATOR voci_is_gnu_time)
  if(GNU_TIME)
    set(voci_gnu_time ${GNU_TIME})
  else()
    set(voci_gnu_time "GNU time")
  endif()
endmacro()

function(voci_check_left_out)
  get_property(left_out GLOBAL PROPERTY VOCI_TESTS_LEFT_OUT)
  if(left_out AND VOCI_REQUIRE_ALL_TESTS)
    list(JOIN left_out "; " left_out)
    message(FATAL_ERROR "VOCI_REQUIRE_ALL_TESTS is on, and tests were left out: ${left_out}")
  endif()
endfunction()
cmake_language(DEFER CALL voci_check_left_out)
