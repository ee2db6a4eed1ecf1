#pragma once
// An xz stream's index, read byte by byte, and its agreement with the
// blocks actually decoded: same count, and the same sizes in the same
// order (compared through a CRC-32 of the records, not kept one by one).
#include <cstdint>

#include "codecs/xz/xz_check.h"
#include "codecs/xz/xz_records.h"
#include "support/error.h"

namespace unzip::codecs {

class XzRecordTally {
 public:
  explicit XzRecordTally(Crc32Function crc32) : crc32_(crc32) {}
  void Add(uint64_t unpadded_size, uint64_t uncompressed_size);
  bool operator==(const XzRecordTally& other) const {
    return count_ == other.count_ && hash_ == other.hash_;
  }

 private:
  Crc32Function crc32_;
  uint64_t count_ = 0;
  uint32_t hash_ = 0;
};

class XzIndexReader {
 public:
  explicit XzIndexReader(Crc32Function crc32) : crc32_(crc32), records_(crc32) {}

  // Takes the next index byte (the leading zero first); true once the
  // index, CRC-32 included, is complete.
  Result<bool> Feed(uint8_t byte);

  const XzRecordTally& records() const { return records_; }
  uint64_t size() const { return size_; }

 private:
  enum class Field { kIndicator, kCount, kUnpadded, kUncompressed, kPadding, kCrc };

  Result<bool> FeedField(uint8_t byte);

  Crc32Function crc32_;
  XzRecordTally records_;
  Field field_ = Field::kIndicator;
  XzVli vli_;
  uint64_t left_ = 0;  // records still to read
  uint64_t unpadded_ = 0;
  uint32_t crc_ = 0;
  uint32_t stored_crc_ = 0;
  unsigned crc_bytes_ = 0;
  uint64_t size_ = 0;
};

}  // namespace unzip::codecs
