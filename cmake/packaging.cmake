# What the program installs, and the packages a teacher can hand out: a Debian
# package with the manual page, or, from the Windows build, a zip with voci.exe
# and a short text on how to run it. Both carry the licence.
#
# Added to another project with add_subdirectory, voci installs nothing unless
# VOCI_INSTALL is set, and never touches the parent's CPack settings.

option(VOCI_INSTALL "Install voci with the project that builds it" ${PROJECT_IS_TOP_LEVEL})

if(VOCI_INSTALL AND WIN32)
  # The zip holds the three files side by side at its top. Inside another
  # project they go to a voci folder, never over the parent's LICENSE.txt.
  set(folder .)
  if(NOT PROJECT_IS_TOP_LEVEL)
    set(folder voci)
  endif()
  install(TARGETS voci RUNTIME DESTINATION ${folder})
  # Text files in the zip have CR LF line ends, for any Windows editor.
  configure_file(doc/LEGGIMI.txt LEGGIMI.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
          DESTINATION ${folder})
  # The same program as a page, for the machines where voci.exe does not start.
  if(VOCI_WEB)
    install(FILES ${VOCI_WEB_PAGE} DESTINATION ${folder})
  endif()
elseif(VOCI_INSTALL)
  include(GNUInstallDirs)
  install(TARGETS voci RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual page and the changelog are installed compressed, as Debian has
  # them, where gzip is at hand; -n keeps the build's time out of the files.
  find_program(GZIP gzip)
  set(manual ${PROJECT_SOURCE_DIR}/doc/voci.1)
  set(changelog ${PROJECT_SOURCE_DIR}/doc/debian/changelog)
  if(GZIP)
    foreach(file manual changelog)
      cmake_path(GET ${file} FILENAME name)
      set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
      add_custom_command(OUTPUT ${compressed}
        COMMAND ${GZIP} -9 -n -c ${${file}} > ${compressed}
        DEPENDS ${${file}} VERBATIM)
      set(${file} ${compressed})
    endforeach()
    add_custom_target(voci_documents ALL DEPENDS ${manual} ${changelog})
  endif()
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Debian's place for the licence, in its machine-readable form, and the
  # changelog. Inside another project, whose GNUInstallDirs may have set the
  # documents' folder to its own, they go to a folder named after voci, so that
  # they never replace the parent's copyright and changelog.
  set(documents ${CMAKE_INSTALL_DOCDIR})
  if(NOT PROJECT_IS_TOP_LEVEL)
    set(documents ${CMAKE_INSTALL_DATAROOTDIR}/doc/voci)
  endif()
  install(FILES doc/debian/copyright ${changelog} DESTINATION ${documents})
endif()

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME voci-${PROJECT_VERSION}-win64)
  # The three files sit at the top of the zip. Windows's "Extract all" already
  # proposes a folder named after the zip, so a folder inside the zip would put
  # voci.exe one level further down than the text in the zip says it is.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_PACKAGE_NAME voci)
set(CPACK_PACKAGE_VENDOR "voci")
# The .deb's Maintainer field. The default is a placeholder: a teacher or a
# packager who hands the package out sets their own name and address, once, at
# configure (cmake --preset package -DVOCI_PACKAGE_MAINTAINER="Name <address>"),
# and the build folder keeps it.
set(VOCI_PACKAGE_MAINTAINER "voci <voci@example.org>" CACHE STRING
    "The Debian package's Maintainer: a name and an e-mail address in angle brackets")
set(CPACK_PACKAGE_CONTACT "${VOCI_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classroom exercise: fill a table of five words and list it, in Italian")
# Lines of the long description stay under 80 columns: apt show prints them as
# they are.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A small interactive console program whose whole dialogue is in Italian.\n"
  "A table of five words lives in main; one routine fills it from the\n"
  "keyboard and another lists it, each receiving the table as an argument.")
set(CPACK_STRIP_FILES ON)
include(CPack)
