# What gets installed, and the packages CPack makes of it: a .deb and a
# .tar.gz on Linux, a .zip of the .exe with its read-me, how-to and example
# on Windows.

set(CHAN2MML_MAINTAINER "The chan2mml authors <chan2mml@example.org>"
  CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

include(GNUInstallDirs)
# The program is installed stripped, as the packages hold it, whatever the
# build type: symbols are for a build tree, not for a user's disk.
install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)" COMPONENT program)
if(WIN32)
  # A zip to unpack anywhere: the program, a read-me for those who
  # double-click, an example listing to drop onto the program, its how-to and
  # the licence side by side. The texts have CR LF line ends, which every
  # Windows editor shows as lines: Notepad before Windows 10 shows LF ends as
  # one long line. The LICENSE is named so that a double click opens it in a
  # text editor.
  install(TARGETS chan2mml RUNTIME DESTINATION . COMPONENT program)
  install(FILES packaging/windows/README.txt packaging/windows/how-to-use.txt examples/song.txt
    DESTINATION . COMPONENT program)
  file(READ LICENSE content)
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/windows/LICENSE.txt "${content}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/windows/LICENSE.txt DESTINATION . COMPONENT program)
else()
  # The page carries the project's version; it and the changelog are
  # installed compressed, as Debian's packages have them, without a time
  # stamp so that two builds give the same bytes.
  configure_file(man/chan2mml.1.in man/chan2mml.1 @ONLY)
  configure_file(packaging/debian/changelog.in changelog @ONLY)
  set(man_page ${CMAKE_CURRENT_BINARY_DIR}/man/chan2mml.1.gz)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${man_page}
    COMMAND gzip -9nfk ${CMAKE_CURRENT_BINARY_DIR}/man/chan2mml.1
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/chan2mml.1)
  add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9nfk ${CMAKE_CURRENT_BINARY_DIR}/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  add_custom_target(compressed_docs ALL DEPENDS ${man_page} ${changelog})
  install(TARGETS chan2mml RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  # What cmake --install adds: the README and the licence where a
  # distribution keeps a program's documents.
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
  # The .deb's documents: the licence in Debian's copyright format, in place
  # of the plain one.
  install(FILES README.md packaging/debian/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  # Beside bin/ in the .tar.gz, where a user who unpacks it looks first.
  install(FILES README.md LICENSE DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
endif()

set(CPACK_PACKAGE_NAME chan2mml)
set(CPACK_PACKAGE_VENDOR "the chan2mml authors")
set(CPACK_PACKAGE_CONTACT ${CHAN2MML_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION [[
chan2mml reads a channel listing, a text file in which the marker lines
Channel: 1 to Channel: 16 are each followed by one line of notes, and writes
an MML file beside it: two header lines, then one track line per channel
found, A to P, with sharps written as plus signs, ties folded and capitals
lowered.
.
Several listings convert in one run. A converted file is written whole or not
at all, so a failure never leaves a broken one behind.]])
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
# Each package takes the parts meant for it: Debian's own files in the .deb,
# the README and the licence at the top of the .tar.gz.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_parts.cmake)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  # packaging/make-packages makes the .deb from a dynamically linked build
  # and the .tar.gz from a static one, asking for each with cpack -G.
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # dpkg-shlibdeps finds the libraries the program really links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A cross build's architecture, as its toolchain file names it for Debian;
  # a native build asks dpkg. dpkg-shlibdeps reads a cross build's Depends
  # from that architecture's own libraries (dpkg --add-architecture, apt-get
  # install libstdc++6:ARCH): those of the cross compiler name its own
  # packages.
  if(CMAKE_CROSSCOMPILING AND chan2mml_debian_architecture)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${chan2mml_debian_architecture})
  endif()
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
include(CPack)
