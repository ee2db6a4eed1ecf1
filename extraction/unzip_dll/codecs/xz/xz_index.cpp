/*
 * Parses the index one byte at a time and tallies its records for comparison with the decoded
 * blocks. Feed updates the CRC and the size, then FeedField interprets the byte according to
 * field_.
 */
#include "codecs/xz/xz_index.h"

#include <array>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {}  // namespace

void XzRecordTally::Add(uint64_t unpadded_size, uint64_t uncompressed_size) {
  std::array<uint8_t, 16> record;
  // Both sizes are hashed at a fixed eight bytes each, so the decoder's tally and the index's
  // agree whatever the length of the stored integers.
  for (int i = 0; i < 8; ++i) {
    record[i] = static_cast<uint8_t>(unpadded_size >> (8 * i));
    record[8 + i] = static_cast<uint8_t>(uncompressed_size >> (8 * i));
  }
  hash_ = crc32_(hash_, record);
  ++count_;
}

Result<bool> XzIndexReader::Feed(uint8_t byte) {
  // The stored CRC does not cover itself.
  if (field_ != Field::kCrc) crc_ = crc32_(crc_, {&byte, 1});
  ++size_;
  return FeedField(byte);
}

Result<bool> XzIndexReader::FeedField(uint8_t byte) {
  switch (field_) {
    case Field::kIndicator:
      field_ = Field::kCount;
      return false;
    case Field::kCount:
    case Field::kUnpadded:
    case Field::kUncompressed: {
      auto done = vli_.Feed(byte);
      if (!done) return done.error();
      if (!*done) return false;
      uint64_t value = vli_.value();
      vli_ = XzVli();
      if (field_ == Field::kCount) {
        left_ = value;
      } else if (field_ == Field::kUnpadded) {
        if (value == 0) return DamagedStream("index xz invalide");
        unpadded_ = value;
        field_ = Field::kUncompressed;
        return false;
      } else {
        records_.Add(unpadded_, value);
        --left_;
      }
      field_ = left_ > 0 ? Field::kUnpadded : Field::kPadding;
      // size_ already includes this byte. An indicator, a count and one record of two single-byte
      // sizes make 4 bytes and need no padding; an empty index stands at 2 and needs two zeros.
      if (field_ == Field::kPadding && size_ % 4 == 0) field_ = Field::kCrc;
      return false;
    }
    case Field::kPadding:
      if (byte != 0) return DamagedStream("bourrage d'index xz non nul");
      if (size_ % 4 == 0) field_ = Field::kCrc;
      return false;
    case Field::kCrc:
      stored_crc_ |= uint32_t{byte} << (8 * crc_bytes_);
      if (++crc_bytes_ < 4) return false;
      if (stored_crc_ != crc_) return DamagedStream("CRC d'index xz faux");
      return true;
  }
  return false;
}

}  // namespace unzip::codecs
