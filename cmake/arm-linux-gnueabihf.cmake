# Cross-builds for Debian's armhf with g++-arm-linux-gnueabihf;
# tests run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(chan2mml_cross_triplet arm-linux-gnueabihf)
set(chan2mml_qemu qemu-arm)
set(chan2mml_debian_architecture armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
