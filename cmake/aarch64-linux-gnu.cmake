# Cross-builds for Debian's arm64 with g++-aarch64-linux-gnu;
# tests run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(chan2mml_cross_triplet aarch64-linux-gnu)
set(chan2mml_qemu qemu-aarch64)
set(chan2mml_debian_architecture arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
