# What the Linux toolchain files share: Debian's cross compiler for
# chan2mml_cross_triplet (apt-get install g++-TRIPLET), its libraries under
# /usr/TRIPLET, and qemu-user to run what it builds: the tests, and the
# program they start (tests/end_to_end/program_runner_posix.cpp).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${chan2mml_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${chan2mml_cross_triplet}-g++)
set(CMAKE_STRIP ${chan2mml_cross_triplet}-strip)
set(CMAKE_FIND_ROOT_PATH /usr/${chan2mml_cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${chan2mml_qemu} -L /usr/${chan2mml_cross_triplet})
