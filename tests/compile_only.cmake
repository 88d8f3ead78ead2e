# voci compiled and linked with each of VOCI_COMPILE_ONLY_TOOLCHAINS, for
# systems these tests cannot run on, and each program checked to be one for
# its system and processor (the first bytes of a 64-bit Mach-O file: its magic
# number, then the processor type).
include(other_build.cmake)
set(voci_header_aarch64_macos cffaedfe0c000001)
set(voci_header_x86_64_macos cffaedfe07000001)
foreach(toolchain IN LISTS VOCI_COMPILE_ONLY_TOOLCHAINS)
  voci_build_with(${toolchain})
  get_filename_component(name ${toolchain} NAME_WE)
  string(MAKE_C_IDENTIFIER ${name} name)
  string(REGEX REPLACE "^zig_" "" system ${name})
  if(NOT DEFINED voci_header_${system})
    message(FATAL_ERROR "${toolchain}: no known header for ${system}")
  endif()
  add_test(NAME ${system}_program_is_built_for_it COMMAND ${CMAKE_COMMAND} -DFILE=${voci_built_${name}}
    -DHEADER=${voci_header_${system}} -P ${CMAKE_CURRENT_SOURCE_DIR}/header_test.cmake)
endforeach()
