#pragma once
// The data of one xz block: LZMA2 decoded into a stage, the other filters
// undone there in place, the check taken over what leaves it. The LZMA2
// dictionary and the stage outlive the block, for the next ones.
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/lzma/lzma2_decoder.h"
#include "codecs/shared/stream_decoder.h"
#include "codecs/xz/xz_check.h"
#include "codecs/xz/xz_filters.h"
#include "codecs/xz/xz_records.h"

namespace unzip::codecs {

class XzBlock {
 public:
  explicit XzBlock(Crc32Function crc32) : check_(crc32) {}

  // Sets up the filter chain; refuses what we do not decode.
  Status Start(const XzBlockHeader& header, uint8_t check_type);

  // Moves data from `in` to `out`, adding to `step`; true once the block's
  // data has ended and all of it was handed out.
  Result<bool> Pump(std::span<const uint8_t> in, std::span<uint8_t> out, bool input_ended,
                    DecodeStep& step);

  uint64_t compressed() const { return compressed_; }
  uint64_t uncompressed() const { return uncompressed_; }
  // The check of what was handed out, as stored after the block.
  std::vector<uint8_t> FinishCheck() { return check_.Finish(); }

 private:
  Status StartFilters(const XzBlockHeader& header);
  Status StartLzma2(const XzFilterSpec& lzma2, const XzBlockHeader& header);
  size_t Deliver(std::span<uint8_t> out);
  void Compact();
  void RunFilters();
  Status CheckSizes() const;

  XzCheck check_;
  std::unique_ptr<Lzma2Decoder> lzma2_;
  std::vector<std::unique_ptr<XzFilter>> filters_;  // in the order they are undone
  std::vector<size_t> undone_;                      // stage bytes each filter has finished
  std::vector<uint8_t> stage_;
  size_t staged_ = 0;
  size_t delivered_ = 0;
  bool lzma2_ended_ = false;
  std::optional<uint64_t> declared_compressed_, declared_uncompressed_;
  uint64_t compressed_ = 0;
  uint64_t uncompressed_ = 0;
};

}  // namespace unzip::codecs
