/*
 * Writes ZIP64 archives whose entries may be huge, without holding or compressing their data in
 * full. Each entry's header and data go out in turn while its offset, sizes and CRC are kept; the
 * central directory and the end records are then built from these. A run of zeros becomes a hole
 * in the file or many copies of one compressed mebibyte, and its CRC is combined from that of a
 * single mebibyte. Such a run must therefore be a whole number of mebibytes.
 */
#include "engine/tests/sparse_zip64.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

namespace unzip::testing {
namespace {

// Little-endian fields appended to a record.
class Record {
 public:
  Record& U16(uint64_t v) { return Put(v, 2); }
  Record& U32(uint64_t v) { return Put(v, 4); }
  Record& U64(uint64_t v) { return Put(v, 8); }
  Record& Text(const std::string& text) {
    bytes += text;
    return *this;
  }
  std::string bytes;

 private:
  // Lowest byte first, whatever the machine's own order: U32(0x04034b50) appends 50 4b 03 04. Bits
  // beyond the width are dropped.
  Record& Put(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
    return *this;
  }
};

// In a 32-bit size or offset field this value sends the reader to the ZIP64 extra field for the
// real one.
constexpr uint32_t kAll32 = 0xffffffff;

// One mebibyte of zeros as raw deflate blocks that end on a byte and refer
// to nothing before them, so that copies may follow one another.
const std::string& DeflatedMiB() {
  static const std::string blocks = [] {
    std::vector<unsigned char> zeros(kMiB), out(kMiB);
    z_stream z{};
    // The negative window size asks for raw deflate, with no zlib header or checksum, as zip
    // entries store it.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // Finishing the stream here would mark a block as the last, and a reader would stop after the
    // first copy.
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    std::string made(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    deflateEnd(&z);
    return made;
  }();
  return blocks;
}

// A final fixed-Huffman block holding nothing: it closes the stream.
const std::string kLastBlock("\x03\x00", 2);

// Points into the caller's items, which must outlive it. The offset is that of the local header,
// not of the data.
struct Placed {
  const SparseItem* item;
  uint64_t offset, compressed, size;
  uint32_t crc;
};

uint32_t DataCrc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The extra field takes 20 bytes: 4 for its id and length, then 16 for two 64-bit sizes, the
// uncompressed one first.
std::string LocalHeader(const Placed& p) {
  Record r;
  r.U32(0x04034b50).U16(45).U16(0).U16(p.item->deflate ? 8 : 0).U16(0).U16(0x5065);
  r.U32(p.crc).U32(kAll32).U32(kAll32).U16(p.item->name.size()).U16(20);
  r.Text(p.item->name).U16(1).U16(16).U64(p.size).U64(p.compressed);
  return r.bytes;
}

// The extra field is 8 bytes longer than in the local header, 28 in all, because it also carries
// the entry's offset.
std::string CentralHeader(const Placed& p) {
  Record r;
  r.U32(0x02014b50).U16(45).U16(45).U16(0).U16(p.item->deflate ? 8 : 0).U16(0).U16(0x5065);
  r.U32(p.crc).U32(kAll32).U32(kAll32).U16(p.item->name.size()).U16(28).U16(0);
  r.U16(0).U16(0).U32(0).U32(kAll32);
  r.Text(p.item->name).U16(1).U16(24).U64(p.size).U64(p.compressed).U64(p.offset);
  return r.bytes;
}

// Three records in a row: the ZIP64 end, its locator and the classic end. The 44 counts the bytes
// after the length field itself, and the locator points to start + size, where the ZIP64 end
// begins.
std::string DirectoryEnd(uint64_t count, uint64_t start, uint64_t size) {
  Record r;
  r.U32(0x06064b50).U64(44).U16(45).U16(45).U32(0).U32(0);
  r.U64(count).U64(count).U64(size).U64(start);
  r.U32(0x07064b50).U32(0).U64(start + size).U32(1);
  r.U32(0x06054b50).U16(0).U16(0).U16(0xffff).U16(0xffff).U32(kAll32).U32(kAll32).U16(0);
  return r.bytes;
}

}  // namespace

// Three mebibytes take three combining steps instead of a pass over three million bytes; 0 is the
// CRC of no data.
uint32_t ZerosCrc(uint64_t count) {
  static const uLong mib = [] {
    std::vector<unsigned char> zeros(kMiB);
    return crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
  }();
  uLong crc = 0;
  for (uint64_t done = 0; done < count; done += kMiB)
    crc = crc32_combine(crc, mib, static_cast<z_off_t>(kMiB));
  return static_cast<uint32_t>(crc);
}

void WriteSparseZip(const std::filesystem::path& path, const std::vector<SparseItem>& items) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<Placed> placed;
  uint64_t at = 0;
  for (const SparseItem& item : items) {
    Placed p{&item, at, item.data.size(), item.data.size(), DataCrc(item.data)};
    if (item.zeros != 0) {
      p.size = item.zeros;
      p.crc = ZerosCrc(item.zeros);
      p.compressed =
          item.deflate ? item.zeros / kMiB * DeflatedMiB().size() + kLastBlock.size() : item.zeros;
    }
    // Both headers are built from p, so a flip other than 0 makes them agree with each other but
    // not with the data.
    p.crc ^= item.crc_flip;
    std::string header = LocalHeader(p);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    if (item.zeros == 0) {
      out.write(item.data.data(), static_cast<std::streamsize>(item.data.size()));
    } else if (item.deflate) {
      for (uint64_t done = 0; done < item.zeros; done += kMiB)
        out.write(DeflatedMiB().data(), static_cast<std::streamsize>(DeflatedMiB().size()));
      out.write(kLastBlock.data(), static_cast<std::streamsize>(kLastBlock.size()));
    } else {
      // Seeking alone does not lengthen the file; the next header or the directory, written after
      // the gap, does, and the gap reads as zeros.
      out.seekp(static_cast<std::streamoff>(at + header.size() + p.compressed));  // a hole
    }
    at += header.size() + p.compressed;
    placed.push_back(p);
  }
  std::string directory;
  for (const Placed& p : placed) directory += CentralHeader(p);
  // The size is taken before the end records are appended, so it covers the central headers only;
  // at is by now where they start.
  directory += DirectoryEnd(placed.size(), at, directory.size());
  out.write(directory.data(), static_cast<std::streamsize>(directory.size()));
  ASSERT_TRUE(out.good()) << path;
}

}  // namespace unzip::testing
