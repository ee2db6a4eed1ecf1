add_compile_options(-Wall -Wextra -Wpedantic -Wundef -Werror)
# GCC 12 at -O3 reports impossible overlaps inside std::string (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-restrict)
endif()
