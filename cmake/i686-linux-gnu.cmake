# Cross-builds for Debian's i386 with g++-i686-linux-gnu;
# tests run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(chan2mml_cross_triplet i686-linux-gnu)
set(chan2mml_qemu qemu-i386)
set(chan2mml_debian_architecture i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
