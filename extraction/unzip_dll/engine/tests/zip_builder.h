#pragma once
// A small ZIP writer for tests: stored or deflated entries, with the
// attributes the engine looks at, and deliberate damage on request.
#include <cstdint>
#include <string>
#include <vector>

namespace unzip::testing {

struct ZipItem {
  std::string name;
  std::string data;
  bool deflate = false;
  bool text = false;                             // internal attributes bit 0
  uint32_t unix_mode = 0;                        // non-zero: made on Unix with this mode
  uint16_t dos_date = (40 << 9) | (3 << 5) | 5;  // 2020-03-05
  uint16_t dos_time = (9 << 11) | (7 << 5);      // 09:07:00
  bool bad_crc = false;
  uint16_t method_id = 0;      // non-zero: written as the method, data kept as is
  bool central_twice = false;  // its central record written a second time
};

ZipItem File(std::string name, std::string data);
ZipItem Folder(std::string name);
ZipItem Symlink(std::string name, std::string target);

std::string BuildZip(const std::vector<ZipItem>& items, const std::string& comment = "");

}  // namespace unzip::testing
