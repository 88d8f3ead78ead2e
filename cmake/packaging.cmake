# What the program installs, and the packages a teacher can hand out: a Debian
# package with the manual page, or, from the Windows build, a zip with voci.exe
# and a short text on how to run it.

if(WIN32)
  install(TARGETS voci RUNTIME DESTINATION .)
  configure_file(doc/LEGGIMI.txt LEGGIMI.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME voci-${PROJECT_VERSION}-win64)
else()
  include(GNUInstallDirs)
  install(TARGETS voci RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Manual pages are installed compressed, as Debian has them, where gzip is at hand.
  find_program(GZIP gzip)
  if(GZIP)
    set(manual ${CMAKE_CURRENT_BINARY_DIR}/voci.1.gz)
    add_custom_command(OUTPUT ${manual}
      COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/doc/voci.1 > ${manual}
      DEPENDS doc/voci.1 VERBATIM)
    add_custom_target(manual ALL DEPENDS ${manual})
  else()
    set(manual ${PROJECT_SOURCE_DIR}/doc/voci.1)
  endif()
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_PACKAGE_NAME voci)
set(CPACK_PACKAGE_VENDOR "voci")
set(CPACK_PACKAGE_CONTACT "voci <voci@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classroom exercise: fill a table of five words and list it, in Italian")
set(CPACK_PACKAGE_DESCRIPTION
    "A small interactive console program whose whole dialogue is in Italian. A table of five words lives in main; one routine fills it from the keyboard and another lists it, each receiving the table as an argument.")
set(CPACK_STRIP_FILES ON)
include(CPack)
