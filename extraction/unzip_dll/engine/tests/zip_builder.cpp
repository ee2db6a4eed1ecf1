/*
 * Builds a ZIP archive in memory. BuildZip packs each item, appends its local header and body, and
 * remembers where it began; the central directory and the end record follow from what was
 * remembered. Header writes both kinds of header from the same values, so requested damage such as
 * a wrong CRC agrees in the two.
 */
#include "engine/tests/zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace unzip::testing {
namespace {

// Low byte first, as ZIP wants: 0x0800 goes out as 00 08. Higher bits are dropped.
void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

std::string Deflate(const std::string& data) {
  z_stream stream{};
  // Negative window bits give raw deflate, without the zlib header and trailer that a ZIP entry
  // must not have.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // Sized to the worst case, so the single Z_FINISH call below can complete.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Borrows the item, so the caller's vector must outlive it.
struct Packed {
  const ZipItem* item;
  std::string body;
  uint32_t crc;
  uint32_t offset;
};

void Header(std::string& out, const Packed& p, bool central) {
  const ZipItem& item = *p.item;
  Put32(out, central ? 0x02014b50 : 0x04034b50);
  // The high byte 3 marks Unix as the maker, which gives the mode in the external attributes its
  // meaning.
  if (central) Put16(out, item.unix_mode ? (3 << 8) | 20 : 20);
  Put16(out, 20);
  Put16(out, 0x0800);  // names are UTF-8
  // A method_id wins over deflate but changes only this field: the body stays as it was packed.
  Put16(out, item.method_id ? item.method_id : item.deflate ? 8 : 0);
  Put16(out, item.dos_time);
  Put16(out, item.dos_date);
  Put32(out, item.bad_crc ? p.crc ^ 0x5a5a5a5a : p.crc);
  Put32(out, static_cast<uint32_t>(p.body.size()));
  Put32(out, static_cast<uint32_t>(item.data.size()));
  Put16(out, static_cast<uint32_t>(item.name.size()));
  Put16(out, 0);
  if (central) {
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, item.text ? 1 : 0);
    bool folder = !item.name.empty() && item.name.back() == '/';
    // The mode takes the high half, the DOS folder bit the low one: a link's 0120777 gives
    // 0xA1FF0000.
    Put32(out, (item.unix_mode << 16) | (folder ? 0x10 : 0));
    Put32(out, p.offset);
  }
  out += item.name;
}

}  // namespace

ZipItem File(std::string name, std::string data) {
  ZipItem item;
  item.name = std::move(name);
  item.data = std::move(data);
  return item;
}

ZipItem Folder(std::string name) { return File(std::move(name), ""); }

ZipItem Symlink(std::string name, std::string target) {
  ZipItem item = File(std::move(name), std::move(target));
  item.unix_mode = 0120777;
  return item;
}

std::string BuildZip(const std::vector<ZipItem>& items, const std::string& comment) {
  std::string out;
  std::vector<Packed> packed;
  for (const ZipItem& item : items) {
    Packed p{&item, item.deflate ? Deflate(item.data) : item.data, 0,
             static_cast<uint32_t>(out.size())};
    // Taken over the content before compression, as the format requires.
    p.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(item.data.data()),
                                        static_cast<uInt>(item.data.size())));
    Header(out, p, false);
    out += p.body;
    packed.push_back(std::move(p));
  }
  uint32_t directory = static_cast<uint32_t>(out.size());
  // Counts records written, not items: two items, one with central_twice, make 3, and the end
  // record agrees with the directory.
  uint32_t records = 0;
  for (const Packed& p : packed)
    for (int copy = p.item->central_twice ? 2 : 1; copy > 0; --copy, ++records)
      Header(out, p, true);
  // Measured before the end record is appended, which is not part of the directory.
  uint32_t directory_size = static_cast<uint32_t>(out.size()) - directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, records);
  Put16(out, records);
  Put32(out, directory_size);
  Put32(out, directory);
  Put16(out, static_cast<uint32_t>(comment.size()));
  out += comment;
  return out;
}

}  // namespace unzip::testing
