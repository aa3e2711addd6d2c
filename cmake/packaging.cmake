# What gets installed, and the packages CPack makes of it: a .deb and a
# .tar.gz on Linux, a .zip of the .exe with its read-me, how-to and example
# on Windows.

set(CHAN2MML_MAINTAINER "The chan2mml authors <chan2mml@example.org>"
  CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

include(GNUInstallDirs)
# Folders made by the install are readable by everyone whatever the umask
# of whoever installs (root's is 077 on some systems), as the files are.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# CMake 3.25 makes them with those permissions less the umask, so each part
# of the install first makes the folders it needs that are missing, from
# the top down, and gives each these permissions outright; a folder that
# was there is left as it was.
function(chan2mml_install_folders component)
  install(CODE "foreach(folder IN ITEMS ${ARGN})
    set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    set(missing)
    while(path AND NOT IS_DIRECTORY \"\${path}\")
      list(PREPEND missing \"\${path}\")
      get_filename_component(path \"\${path}\" DIRECTORY)
    endwhile()
    foreach(path IN LISTS missing)
      file(MAKE_DIRECTORY \"\${path}\")
      file(CHMOD \"\${path}\" PERMISSIONS \${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    endforeach()
  endforeach()" COMPONENT ${component})
endfunction()
# Stripping is the packager's: cmake --install --strip and CPack strip the
# program, a distribution's tools keep its symbols for a debug package. A
# stripped ELF program loses its .comment section as well, the compilers'
# names, which no one running it needs: CMake's install runs CMAKE_STRIP
# with the file's name alone, so it runs this wrapper.
if(CMAKE_STRIP AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  file(CONFIGURE OUTPUT strip_program CONTENT [[#!/bin/sh
exec "@CMAKE_STRIP@" --remove-section=.comment --remove-section=.note "$@"
]] @ONLY)
  file(CHMOD ${CMAKE_CURRENT_BINARY_DIR}/strip_program
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_STRIP ${CMAKE_CURRENT_BINARY_DIR}/strip_program)
endif()
if(WIN32)
  # A zip to unpack anywhere: the program, a read-me for those who
  # double-click, an example listing to drop onto the program, its how-to and
  # the licence side by side. The texts have CR LF line ends, which every
  # Windows editor shows as lines: Notepad before Windows 10 shows LF ends as
  # one long line. The LICENSE is named so that a double click opens it in a
  # text editor.
  chan2mml_install_folders(program .)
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
  configure_file(packaging/deb/changelog.in changelog @ONLY)
  set(man_page ${CMAKE_CURRENT_BINARY_DIR}/man/chan2mml.1.gz)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${man_page}
    COMMAND gzip -9nfk ${CMAKE_CURRENT_BINARY_DIR}/man/chan2mml.1
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/chan2mml.1)
  add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9nfk ${CMAKE_CURRENT_BINARY_DIR}/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  add_custom_target(compressed_docs ALL DEPENDS ${man_page} ${changelog})
  chan2mml_install_folders(program ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1)
  install(TARGETS chan2mml RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  # What cmake --install adds: the README where a distribution keeps a
  # program's documents. The licence is the distribution's to place: Debian
  # has it in the copyright file beside it (debian/copyright), never twice.
  chan2mml_install_folders(docs ${CMAKE_INSTALL_DOCDIR})
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
  # The CPack .deb's documents: the licence in Debian's copyright format, in
  # place of the plain one.
  chan2mml_install_folders(debian ${CMAKE_INSTALL_DOCDIR})
  install(FILES README.md debian/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  # Beside bin/ in the .tar.gz, where a user who unpacks it looks first.
  chan2mml_install_folders(archive .)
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
