# Cross-builds chan2mml.exe with Debian's g++-mingw-w64-x86-64 (its POSIX
# thread flavour, which GoogleTest needs for std::mutex); tests run
# under wine. The runtime is linked in, so the .exe needs no DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Debian's wine has no preloader to keep the addresses Windows programs need
# free, and its loader sits just below them: with addresses randomized, the
# loader's heap now and then starts high enough to take one, and the program
# ends at its start ("failed to map the shared user data"). Fixed addresses
# (setarch -R) make every start alike; the programs a test starts inherit
# them.
set(CMAKE_CROSSCOMPILING_EMULATOR setarch -R wine)
