# Configures tests/subproject, a parent project with its own tests, manual
# target and package, that adds voci with add_subdirectory; then checks that
# voci brought none of its own: the parent's package settings are the ones it
# has without voci, and no tool of voci's tests (GoogleTest, tmux, strace) was
# looked for. Settings are compared, not searched for the word voci, which the
# paths of a clone in a folder named voci hold. With -DVOCI_INSTALL=ON, voci's files go to a folder of voci's
# own, never where the parent's own go: its documents (share/doc/corso) or,
# for Windows, the top of its install folder, where a LICENSE.txt of the
# parent's would be replaced.
#
#   cmake -DSOURCE_DIR=... [-DVOCI_SOURCE_DIR=...] -DBINARY_DIR=... -DGENERATOR=...
#         [-DTOOLCHAIN=...] -P subproject_test.cmake
#
# VOCI_SOURCE_DIR, SOURCE_DIR by default, is the voci tree the parent adds;
# TOOLCHAIN, a toolchain file for a parent built for another system.

if(NOT VOCI_SOURCE_DIR)
  set(VOCI_SOURCE_DIR ${SOURCE_DIR})
endif()

set(toolchain)
if(TOOLCHAIN)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
# Configures the parent into the folder, adding the voci tree unless it is empty.
function(configure_parent binary_dir voci)
  file(REMOVE_RECURSE ${binary_dir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/subproject -B ${binary_dir} -G ${GENERATOR}
            --no-warn-unused-cli -DVOCI_SOURCE_DIR=${voci} ${toolchain}
            # A REQUIRED find_package(GTest) fails configuring when it is disabled.
            -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the parent project does not configure (voci: '${voci}')")
  endif()
endfunction()
configure_parent(${BINARY_DIR} ${VOCI_SOURCE_DIR})
configure_parent(${BINARY_DIR}-alone "")

# The parent's package settings, with its build folder's path taken out.
function(package_settings binary_dir out)
  file(READ ${binary_dir}/CPackConfig.cmake text)
  string(REPLACE "${binary_dir}" "<build>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect_no file regex what)
  file(STRINGS ${file} found REGEX "${regex}")
  if(found)
    message(FATAL_ERROR "${what}: ${found}")
  endif()
endfunction()

file(STRINGS ${BINARY_DIR}/CPackConfig.cmake name REGEX "^set\\(CPACK_PACKAGE_NAME ")
if(NOT name STREQUAL "set(CPACK_PACKAGE_NAME \"corso\")")
  message(FATAL_ERROR "the parent's package name is not kept: ${name}")
endif()
package_settings(${BINARY_DIR} with_voci)
package_settings(${BINARY_DIR}-alone alone)
if(NOT with_voci STREQUAL alone)
  file(WRITE ${BINARY_DIR}/CPackConfig.alone.cmake "${alone}")
  file(WRITE ${BINARY_DIR}/CPackConfig.with-voci.cmake "${with_voci}")
  message(FATAL_ERROR "voci changed the parent's CPack settings: compare ${BINARY_DIR}/CPackConfig.alone.cmake "
                      "and ${BINARY_DIR}/CPackConfig.with-voci.cmake")
endif()
file(REMOVE_RECURSE ${BINARY_DIR}-alone)
expect_no(${BINARY_DIR}/voci/cmake_install.cmake "file\\(INSTALL" "voci in the parent's install rules")
expect_no(${BINARY_DIR}/CMakeCache.txt "^(GTest_DIR|GTEST_[A-Z_]*|TMUX|STRACE|GNU_TIME):" "a test tool looked for")
if(EXISTS ${BINARY_DIR}/voci/tests)
  message(FATAL_ERROR "voci's tests were added to the parent's")
endif()
# The parent chose no build type, and neither does voci: no release flags.
set(build_rules ${BINARY_DIR}/build.ninja)
if(NOT EXISTS ${build_rules})
  set(build_rules ${BINARY_DIR}/voci/CMakeFiles/voci.dir/flags.make)
endif()
if(NOT EXISTS ${build_rules})
  message(FATAL_ERROR "no build rules to read for voci's flags")
endif()
expect_no(${build_rules} "NDEBUG" "voci built as a release in a parent that chose no build type")

# Asked to install, voci puts its licence in a folder named after it: on
# Linux share/doc/voci, even though the parent's GNUInstallDirs has already set
# CMAKE_INSTALL_DOCDIR to its own; for Windows a voci folder.
execute_process(COMMAND ${CMAKE_COMMAND} -DVOCI_INSTALL=ON ${BINARY_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the parent project does not configure with -DVOCI_INSTALL=ON")
endif()
set(install_rules ${BINARY_DIR}/voci/cmake_install.cmake)
file(STRINGS ${install_rules} licence REGEX "(copyright|LICENSE\\.txt)\"$")
file(STRINGS ${install_rules} destinations REGEX "DESTINATION")
if(NOT licence OR NOT destinations MATCHES "/voci\" TYPE FILE")
  message(FATAL_ERROR "voci's licence is not installed in a folder of voci's own: ${destinations}")
endif()
expect_no(${install_rules} "/doc/corso\"" "voci's files in the parent's documents")
expect_no(${install_rules} "DESTINATION \"\\\${CMAKE_INSTALL_PREFIX}/?\\.?\"" "voci's files at the top of the parent's")
