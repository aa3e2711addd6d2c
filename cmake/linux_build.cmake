# How every Linux build compiles and links, whatever the architecture: large
# files and 64-bit times on 32-bit hosts, and the hardening a distribution
# expects of a program. Included before any target is defined.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

# Without 64-bit offsets a 32-bit build cannot open a listing over 2 GiB, and
# readdir fails with EOVERFLOW on a folder whose offsets or inode numbers do
# not fit 32 bits (XFS, btrfs, NFS, large ext4 folders). 64-bit times come
# with glibc 2.34 and need the 64-bit offsets; on 64-bit hosts both change
# nothing.
add_compile_definitions(_FILE_OFFSET_BITS=64)
set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
check_cxx_source_compiles([[
#include <ctime>
static_assert(sizeof(std::time_t) == 8);
int main() {}
]] CHAN2MML_HAS_TIME_BITS_64)
unset(CMAKE_REQUIRED_DEFINITIONS)
if(CHAN2MML_HAS_TIME_BITS_64)
  add_compile_definitions(_TIME_BITS=64)
endif()

# Position-independent executables, so that the program's addresses differ
# from run to run. The link flag is given here, not by CMake, so that a
# program linked static-PIE (below) gets no -pie after its -static-pie.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_link_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:CHAN2MML_LINKED_STATICALLY>>>:-pie>")

foreach(flag -fstack-protector-strong -fstack-clash-protection)
  string(MAKE_C_IDENTIFIER "CHAN2MML_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    add_compile_options(${flag})
  endif()
endforeach()
# Indirect branch tracking and the shadow stack exist on x86-64 alone.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  check_cxx_compiler_flag(-fcf-protection CHAN2MML_HAS_CF_PROTECTION)
  if(CHAN2MML_HAS_CF_PROTECTION)
    add_compile_options(-fcf-protection)
  endif()
endif()

# glibc's checked string and memory functions, at the highest level that
# this compiler and glibc give (3 needs the compiler's dynamic object sizes).
# They need optimisation, and under AddressSanitizer they would take calls
# away from its own checks. Any level set by the caller's flags (a
# distribution's CPPFLAGS, say) is replaced, not redefined.
set(CMAKE_REQUIRED_FLAGS "-O2 -D_FORTIFY_SOURCE=3")
check_cxx_source_compiles([[
#include <cstring>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
#error no third level
#endif
int main() {}
]] CHAN2MML_HAS_FORTIFY_3)
unset(CMAKE_REQUIRED_FLAGS)
set(chan2mml_fortify_level 2)
if(CHAN2MML_HAS_FORTIFY_3)
  set(chan2mml_fortify_level 3)
endif()
if(NOT CHAN2MML_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${chan2mml_fortify_level}>")
endif()

# Relocations made read-only once the program is loaded, all at start.
add_link_options(LINKER:-z,relro LINKER:-z,now)

# The program as one file that runs on any Linux, needing no shared library,
# and starting sooner than a dynamically linked one, which loads them: still
# position-independent where the C library can be (static-PIE), plainly
# static where it cannot. A sanitizer's runtime cannot be linked in, so such
# a build links dynamically. chan2mml_link_statically(TARGET) applies it.
option(CHAN2MML_STATIC "Link the program statically (static-PIE where the C library allows)" ON)
# clang links a sanitizer's runtime into a static-PIE program without a
# word, and the program then crashes at its start: the flags decide first.
set(chan2mml_static_link_options)
if(NOT CHAN2MML_SANITIZE AND NOT CHAN2MML_FUZZ AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  check_linker_flag(CXX -static-pie CHAN2MML_LINKS_STATIC_PIE)
  check_linker_flag(CXX -static CHAN2MML_LINKS_STATIC)
  if(CHAN2MML_LINKS_STATIC_PIE)
    set(chan2mml_static_link_options -static-pie)
  elseif(CHAN2MML_LINKS_STATIC)
    set(chan2mml_static_link_options -static)
  endif()
endif()

# Links TARGET statically where it can be; the program only when
# CHAN2MML_STATIC asks for it.
function(chan2mml_link_statically target)
  if(chan2mml_static_link_options)
    target_link_options(${target} PRIVATE ${chan2mml_static_link_options})
    set_target_properties(${target} PROPERTIES CHAN2MML_LINKED_STATICALLY ON)
  endif()
endfunction()
