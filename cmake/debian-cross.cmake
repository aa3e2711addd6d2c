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
# The tests link statically, as the program does. Dynamically linked,
# they would load the cross compiler's dynamic loader (through qemu's -L)
# and, from the machine's own folders, the C library of another version
# where one is installed for that architecture (multiarch, or i386's
# libc6-i386): such a mix hangs the child of every fork, and the tests fork
# to start the program.
set(CHAN2MML_STATIC_TESTS ON)
