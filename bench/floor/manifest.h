// The entries of an archive as bench/manifest.py writes them, one a line:
// METHOD OFFSET COMPRESSED SIZE NAME, tab-separated, OFFSET being where the
// entry's data starts. The floor reads these instead of parsing the archive
// so that it times nothing but the three phases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace floor_bench {

struct Entry {
  int method = 0;  // 0 stored, 8 deflate
  uint64_t offset = 0;
  uint64_t compressed = 0;
  uint64_t size = 0;
  std::string name;
};

// Throws std::runtime_error on a line it cannot read.
std::vector<Entry> ReadManifest(const std::string& path);

}  // namespace floor_bench
