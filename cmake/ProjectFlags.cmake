# The project's own compile and link flags, carried by one interface target
# that every target of ours links: warnings as errors and the sanitizers.
# Third-party code built here (GoogleTest's sources) keeps its own flags.
add_library(nimbal_flags INTERFACE)

target_compile_options(nimbal_flags INTERFACE -Wall -Wextra -Wpedantic -Wundef -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 at -O3 reports impossible overlaps inside std::string (its bug 105329).
  target_compile_options(nimbal_flags INTERFACE -Wno-restrict)
endif()

# AddressSanitizer's 32-bit allocator fails under qemu-i386 (its mappings
# land outside the memory it shadows): the linux32 preset leaves it out.
option(NIMBAL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(NIMBAL_SANITIZERS "address,undefined" CACHE STRING "What NIMBAL_SANITIZE turns on")
if(NIMBAL_SANITIZE)
  target_compile_options(nimbal_flags INTERFACE -fsanitize=${NIMBAL_SANITIZERS}
                         -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(nimbal_flags INTERFACE -fsanitize=${NIMBAL_SANITIZERS})
endif()
