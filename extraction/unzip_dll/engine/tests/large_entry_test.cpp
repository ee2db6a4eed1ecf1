// Entries inflated in one go, into the mapped output when large, into a
// buffer of their own size when small: the same size and CRC checks as
// streamed ones, nothing left on failure.
#include <cstring>

#include "engine/tests/engine_fixture.h"

namespace unzip::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Compressible, but not one repeated byte.
std::string Data(std::size_t size) {
  std::string data;
  for (uint32_t i = 0; data.size() < size; ++i) data += std::to_string(i * 2654435761u);
  return data;
}

// Rewrites the declared uncompressed size of the only entry, in its local
// header and its central record alike.
void Declare(std::string& zip, uint32_t size) {
  std::size_t central = zip.rfind("PK\x01\x02", std::string::npos);
  ASSERT_NE(central, std::string::npos);
  std::memcpy(&zip[22], &size, 4);
  std::memcpy(&zip[central + 24], &size, 4);
}

void SpoilCrc(std::string& zip) {
  std::size_t central = zip.rfind("PK\x01\x02", std::string::npos);
  ASSERT_NE(central, std::string::npos);
  for (std::size_t at : {std::size_t{14}, central + 16})
    zip[at] = static_cast<char>(zip[at] ^ 0x5a);
}

struct LargeArchive {
  std::string zip;
  std::string data;
  std::string name;
};

// 9 MiB and a little is mapped; 600 KB, several pieces, is held whole.
LargeArchive Deflated(std::size_t size) {
  LargeArchive large{"", Data(size), "big/data.bin"};
  ZipItem item = File(large.name, large.data);
  item.deflate = true;
  large.zip = BuildZip({item});
  return large;
}

// 7-Zip's, so that a Deflate64 stream of a real writer takes the same path.
LargeArchive Deflated64() {
  const std::filesystem::path dir(UNZIP_DEFLATE64_DIR);
  return {ReadFile(dir / "large64.zip"), ReadFile(dir / "large64.bin"), "data.bin"};
}

TEST_F(EngineTest, AnEntryInflatedWholeIsCheckedAndLeavesNothingWhenItLies) {
  for (const auto& [method, large] : {std::pair{"Deflate", Deflated((9u << 20) + 7)},
                                      {"Deflate64", Deflated64()},
                                      {"small Deflate", Deflated(600'007)}}) {
    const auto size = static_cast<uint32_t>(large.data.size());
    struct Case {
      const char* label;
      uint32_t declared;
      bool bad_crc;
      int32_t expected;
    };
    const Case cases[] = {
        {"true to itself", size, false, UNZIP_OK},
        {"longer than declared", size - 1, false, UNZIP_ERROR_CHECKSUM},
        {"shorter than declared", size + 1, false, UNZIP_ERROR_CHECKSUM},
        {"far shorter than declared", size * 3, false, UNZIP_ERROR_CHECKSUM},
        {"wrong CRC", size, true, UNZIP_ERROR_CHECKSUM},
    };
    for (const Case& c : cases) {
      std::filesystem::remove_all(dest_);
      Install({{"keep.txt", "kept"}});
      std::string zip = large.zip;
      Declare(zip, c.declared);
      if (c.bad_crc) SpoilCrc(zip);
      WriteFile(work_ / "large.zip", zip);
      UnzipCall call(work_ / "large.zip", dest_);
      EXPECT_EQ(call.Run(), c.expected) << method << ", " << c.label << ": " << call.log.printed;
      Files expected = {{"keep.txt", "kept"}};
      if (c.expected == UNZIP_OK) {
        for (std::size_t slash = 0; (slash = large.name.find('/', slash)) != std::string::npos;
             ++slash)
          expected[large.name.substr(0, slash)] = "<dir>";
        expected[large.name] = Content(large.data);
      }
      EXPECT_EQ(Snapshot(dest_), expected) << method << ", " << c.label;
    }
  }
}

}  // namespace
}  // namespace unzip::testing
