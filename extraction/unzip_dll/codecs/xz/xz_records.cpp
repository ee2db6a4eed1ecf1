/*
 * Parses the fixed and variable records of an xz stream: stream header, block header, footer and
 * the variable-length integers. Each parser checks the CRC before it reads the fields covered by
 * it, and gives an error for reserved options.
 */
#include "codecs/xz/xz_records.h"

#include <cstring>

#include "codecs/shared/stream_decoder.h"
#include "support/little_endian.h"

namespace unzip::codecs {
namespace {

constexpr uint8_t kHeaderMagic[] = {0xfd, '7', 'z', 'X', 'Z', 0x00};
constexpr uint8_t kFooterMagic[] = {'Y', 'Z'};
constexpr size_t kMaxFilters = 4;
constexpr uint8_t kReservedBlockFlags = 0x3c;

bool CrcMatches(std::span<const uint8_t> covered, const uint8_t* stored, Crc32Function crc32) {
  return crc32(0, covered) == LoadLittle32(stored);
}

// Reads a whole integer from `bytes` at `at`, moving `at` past it.
Result<uint64_t> ReadVli(std::span<const uint8_t> bytes, size_t& at) {
  XzVli vli;
  while (at < bytes.size()) {
    auto done = vli.Feed(bytes[at++]);
    if (!done) return done.error();
    if (*done) return vli.value();
  }
  return DamagedStream("en-tête de bloc xz tronqué");
}

Result<XzFilterSpec> ReadFilter(std::span<const uint8_t> bytes, size_t& at) {
  XzFilterSpec filter;
  auto id = ReadVli(bytes, at);
  if (!id) return id.error();
  auto size = ReadVli(bytes, at);
  if (!size) return size.error();
  // Compared with what is left rather than by adding to at, since a size near the 64-bit limit
  // would overflow the sum.
  if (*size > bytes.size() - at) return DamagedStream("propriétés de filtre xz trop longues");
  filter.id = *id;
  filter.properties.assign(bytes.begin() + at, bytes.begin() + at + *size);
  at += *size;
  return filter;
}

}  // namespace

// Takes seven bits a byte, lowest first, with the top bit set on all but the last. The bytes e5 8e
// 26 give 101 + (14 << 7) + (38 << 14) = 624485.
Result<bool> XzVli::Feed(uint8_t byte) {
  // Nine bytes fill 63 bits; a tenth is refused.
  if (shift_ >= 63) return DamagedStream("entier xz trop long");
  // A final zero byte adds nothing, so the same value has a shorter form. A lone zero is the
  // number 0 and is accepted.
  if (byte == 0 && shift_ > 0) return DamagedStream("entier xz mal formé");
  value_ |= uint64_t{byte & 0x7fu} << shift_;
  shift_ += 7;
  return (byte & 0x80) == 0;
}

Result<uint8_t> ParseXzStreamHeader(std::span<const uint8_t, kXzStreamHeaderSize> bytes,
                                    Crc32Function crc32) {
  if (std::memcmp(bytes.data(), kHeaderMagic, sizeof kHeaderMagic) != 0) {
    return DamagedStream("en-tête xz invalide");
  }
  if (!CrcMatches(bytes.subspan(6, 2), bytes.data() + 8, crc32))
    return DamagedStream("en-tête xz faux");
  if (bytes[6] != 0 || (bytes[7] & 0xf0) != 0) return DamagedStream("options xz inconnues");
  return static_cast<uint8_t>(bytes[7]);
}

Result<XzBlockHeader> ParseXzBlockHeader(std::span<const uint8_t> header, Crc32Function crc32) {
  // The last four bytes are the CRC. The decoder passes at least 8 bytes, as a size byte of 0
  // means the index, so fields[1] exists.
  size_t body = header.size() - 4;
  if (!CrcMatches(header.first(body), header.data() + body, crc32)) {
    return DamagedStream("en-tête de bloc xz faux");
  }
  auto fields = header.first(body);
  uint8_t flags = fields[1];
  if (flags & kReservedBlockFlags) return DamagedStream("options de bloc xz inconnues");
  XzBlockHeader result;
  size_t at = 2;
  for (uint8_t bit : {uint8_t{0x40}, uint8_t{0x80}}) {
    if ((flags & bit) == 0) continue;
    auto size = ReadVli(fields, at);
    if (!size) return size.error();
    (bit == 0x40 ? result.compressed_size : result.uncompressed_size) = *size;
  }
  // The low two flag bits hold the filter count less one, so there are 1 to 4 filters and the list
  // is never empty.
  size_t count = (flags & 3u) + 1;
  for (size_t i = 0; i < count && i < kMaxFilters; ++i) {
    auto filter = ReadFilter(fields, at);
    if (!filter) return filter.error();
    result.filters.push_back(std::move(*filter));
  }
  for (; at < fields.size(); ++at) {
    if (fields[at] != 0) return DamagedStream("bourrage d'en-tête xz non nul");
  }
  // Refuses only a declared size of zero; an absent one does not compare equal to 0.
  if (result.compressed_size == 0) return DamagedStream("bloc xz vide");
  return result;
}

Result<uint64_t> ParseXzFooter(std::span<const uint8_t, kXzFooterSize> bytes, uint8_t check_type,
                               Crc32Function crc32) {
  if (std::memcmp(bytes.data() + 10, kFooterMagic, sizeof kFooterMagic) != 0) {
    return DamagedStream("pied xz invalide");
  }
  // The CRC comes first in the footer and covers the six bytes after it: the index size and the
  // two flag bytes.
  if (!CrcMatches(bytes.subspan(4, 6), bytes.data(), crc32)) return DamagedStream("pied xz faux");
  if (bytes[8] != 0 || bytes[9] != check_type) return DamagedStream("pied xz incohérent");
  // The size is stored in units of four bytes, less one: 1 means 8 bytes. Widening first keeps the
  // largest value from overflowing.
  return (uint64_t{LoadLittle32(bytes.data() + 4)} + 1) * 4;
}

}  // namespace unzip::codecs
