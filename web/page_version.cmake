# Writes the service worker with the hash of every other file of the page in
# its cache's name, so that each build is cached apart from the others.
#   cmake -DPAGE_DIR=... -DTEMPLATE=... -P page_version.cmake
file(GLOB files LIST_DIRECTORIES false ${PAGE_DIR}/*)
list(REMOVE_ITEM files ${PAGE_DIR}/service-worker.js)
list(SORT files)
set(contents "")
foreach(file ${files})
  file(SHA256 ${file} hash)
  string(APPEND contents "${hash}\n")
endforeach()
string(SHA256 PAGE_VERSION "${contents}")
string(SUBSTRING ${PAGE_VERSION} 0 16 PAGE_VERSION)
configure_file(${TEMPLATE} ${PAGE_DIR}/service-worker.js @ONLY)
