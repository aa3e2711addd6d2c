# Cross-builds for Debian's s390x with g++-s390x-linux-gnu;
# tests run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(chan2mml_cross_triplet s390x-linux-gnu)
set(chan2mml_qemu qemu-s390x)
set(chan2mml_debian_architecture s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
