#pragma once
// Where the central directory is, from the end of central directory record
// and its ZIP64 counterparts.
#include <cstdint>
#include <string>

#include "environment/input_file.h"
#include "support/error.h"

namespace unzip {

struct DirectoryLocation {
  uint64_t entry_count = 0;
  uint64_t start = 0;        // absolute position of the first central header
  uint64_t end = 0;          // where the directory stops: the next end record
  uint64_t base_offset = 0;  // add to every recorded offset
  std::string comment;       // raw bytes
};

// kFormat when no usable end record is found or the records disagree with
// the file; kUnsupported for archives split over several disks.
Result<DirectoryLocation> LocateDirectory(const InputFile& file);

}  // namespace unzip
