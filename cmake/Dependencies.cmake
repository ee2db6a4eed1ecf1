# Every library and program the build takes from the system, found once
# here; the folders below link the targets.

# Python runs the scripts that write test archives, seeds and the icon.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(Threads REQUIRED)
# The library checks CRC-32 with it; the tests write deflate streams with it.
find_package(ZLIB REQUIRED)

if(NOT WIN32)
  # AES and HMAC of the WinZip decryption (Windows has them in CNG).
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)

  # Inflates whole deflate entries faster than ours; also an oracle of the
  # fuzz targets and the benchmarks.
  find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
  find_library(LIBDEFLATE_LIBRARY deflate REQUIRED)
  add_library(nimbal::libdeflate UNKNOWN IMPORTED)
  set_target_properties(nimbal::libdeflate PROPERTIES
    IMPORTED_LOCATION ${LIBDEFLATE_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${LIBDEFLATE_INCLUDE_DIR})

  # The reference decoders ours are judged by in tests, fuzz targets and
  # benchmarks; never linked into what ships.
  find_package(BZip2 REQUIRED)
  find_package(LibLZMA REQUIRED)
  find_library(ZSTD_LIBRARY zstd REQUIRED)
  add_library(nimbal::zstd_reference UNKNOWN IMPORTED)
  set_target_properties(nimbal::zstd_reference PROPERTIES IMPORTED_LOCATION ${ZSTD_LIBRARY})
endif()

# The public ZIP corpus lives outside the repository; its tests and seeds
# are left out where it is missing.
if(DEFINED ENV{NIMBAL_ZIP_CORPUS_DIR})
  set(corpus_default $ENV{NIMBAL_ZIP_CORPUS_DIR})
else()
  set(corpus_default ${PROJECT_SOURCE_DIR}/../shared/zip-corpus)
endif()
set(NIMBAL_ZIP_CORPUS_DIR ${corpus_default} CACHE PATH
    "The public ZIP corpus (MANIFEST.json, check.py); default from the environment variable of that name")
if(EXISTS ${NIMBAL_ZIP_CORPUS_DIR}/MANIFEST.json)
  set(NIMBAL_HAVE_ZIP_CORPUS ON)
else()
  set(NIMBAL_HAVE_ZIP_CORPUS OFF)
  message(WARNING "No ZIP corpus at ${NIMBAL_ZIP_CORPUS_DIR}: its tests are left out "
                  "(set NIMBAL_ZIP_CORPUS_DIR)")
endif()
