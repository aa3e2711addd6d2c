# What gets installed, and the packages CPack makes of it: a .deb and a
# .tar.gz on Linux, a .zip of the .exe with its how-to text on Windows.

include(GNUInstallDirs)
if(WIN32)
  # A zip to unpack anywhere: the program and its how-to side by side.
  install(TARGETS chan2mml RUNTIME DESTINATION .)
  install(FILES packaging/windows/how-to-use.txt DESTINATION .)
else()
  # The page carries the project's version; it is installed compressed, as
  # Debian's packages have theirs.
  configure_file(man/chan2mml.1.in man/chan2mml.1 @ONLY)
  set(man_page ${CMAKE_CURRENT_BINARY_DIR}/man/chan2mml.1.gz)
  add_custom_command(OUTPUT ${man_page}
    COMMAND gzip -9nfk ${CMAKE_CURRENT_BINARY_DIR}/man/chan2mml.1
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/chan2mml.1)
  add_custom_target(man_page ALL DEPENDS ${man_page})
  install(TARGETS chan2mml RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME chan2mml)
set(CPACK_PACKAGE_VENDOR "chan2mml developers")
set(CPACK_PACKAGE_CONTACT "chan2mml developers <chan2mml@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # dpkg-shlibdeps finds the libraries the program really links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
include(CPack)
