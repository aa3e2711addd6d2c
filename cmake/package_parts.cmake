# Read by CPack once for each package it makes: which parts of the install
# go into that package. An archive unpacks into a folder of its own.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL program debian)
else()
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_COMPONENTS_ALL program archive)
  else()
    set(CPACK_COMPONENTS_ALL program)
  endif()
endif()
