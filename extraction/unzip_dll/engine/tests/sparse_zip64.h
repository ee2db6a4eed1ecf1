#pragma once
// ZIP64 archives far larger than the disk they take: stored zeros are left
// as a hole in the file, deflated zeros are one compressed mebibyte
// repeated. Entries past 4 GiB, and headers beyond it, cost next to nothing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace unzip::testing {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

struct SparseItem {
  std::string name;
  std::string data;       // the content, unless zeros is non-zero
  uint64_t zeros = 0;     // that many zero bytes instead (a multiple of 1 MiB)
  bool deflate = false;   // zeros only: deflated rather than stored
  uint32_t crc_flip = 0;  // bits of the recorded CRC-32 made wrong
};

// CRC-32 of `count` zero bytes (a multiple of 1 MiB).
uint32_t ZerosCrc(uint64_t count);

// Writes the archive; every size and offset goes through ZIP64 fields.
void WriteSparseZip(const std::filesystem::path& path, const std::vector<SparseItem>& items);

}  // namespace unzip::testing
