# The packages a teacher hands out, built the way the package preset builds
# them, unpacked without root, run and checked with lintian; and the manual
# page they carry.

include(${PROJECT_SOURCE_DIR}/cmake/windows_build.cmake)
find_program(GZIP gzip REQUIRED)
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
find_program(MAN man REQUIRED)
find_program(LEXGROG lexgrog REQUIRED)
find_program(LINTIAN lintian REQUIRED)
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)

add_test(NAME packages_unpack_and_run
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
          ${VOCI_WINDOWS_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/transcripts/main_path ${PROJECT_VERSION})
set_tests_properties(packages_unpack_and_run PROPERTIES TIMEOUT 300)

# man's warnings are groff's -ww; lexgrog must find the page's NAME line.
add_test(NAME manual_page_renders_without_warnings COMMAND sh -c
  "out=$(MANWIDTH=80 \"$0\" --warnings -l \"$2\" 2>&1 >/dev/null) && test -z \"$out\" && \"$1\" \"$2\" | grep -q 'voci - '"
  ${MAN} ${LEXGROG} ${PROJECT_SOURCE_DIR}/doc/voci.1)

# Built for Windows inside another project and asked to install, voci keeps to
# a folder of its own; the same test without a toolchain runs in the test preset.
add_test(NAME windows_subproject_keeps_the_parents_files COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
  -DBINARY_DIR=${CMAKE_CURRENT_BINARY_DIR}/subproject_windows -DGENERATOR=${CMAKE_GENERATOR}
  -DTOOLCHAIN=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake -P ${CMAKE_CURRENT_SOURCE_DIR}/subproject_test.cmake)
