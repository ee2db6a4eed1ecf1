#pragma once
// Zstandard: one or more frames, skippable frames between them, no
// dictionary. Each frame's window is allocated as declared (at most
// kMaxDecoderMemory) and its checksum verified when present.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/shared/stream_decoder.h"
#include "codecs/zstd/compressed_block.h"
#include "codecs/zstd/frame_header.h"
#include "codecs/zstd/history.h"
#include "codecs/zstd/xxh64.h"

namespace unzip::codecs {

// The message of damage at a bitstream's end: bits left over, bits read
// past its start, or a literals lane's last byte without its end mark.
inline constexpr char kInexactStreamEnd[] = "flux de bits Zstandard mal terminé";

class ZstdDecoder final : public StreamDecoder {
 public:
  ZstdDecoder();
  Result<DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                            bool input_ended) override;

 private:
  enum class State {
    kMagic,
    kFrameDescriptor,
    kFrameHeader,
    kSkipSize,
    kSkipping,
    kBlockHeader,
    kBlockBody,
    kChecksum,
  };

  // What one step of the state machine did with the input.
  enum class Progress { kAdvanced, kNeedInput };

  Result<Progress> Advance(std::span<const uint8_t> in, size_t& consumed);
  // The next `count` bytes, gathered across calls; empty until all came.
  std::span<const uint8_t> Take(size_t count, std::span<const uint8_t> in, size_t& consumed);
  Status OnMagic(std::span<const uint8_t> bytes);
  Status OnFrameHeader(std::span<const uint8_t> bytes);
  Status OnBlockHeader(std::span<const uint8_t> bytes);
  Status OnBlockBody(std::span<const uint8_t> bytes);
  Status OnChecksum(std::span<const uint8_t> bytes);
  Status EndFrame();
  void HashNewOutput();

  State state_ = State::kMagic;
  size_t needed_ = 4;  // bytes the current state reads at once
  std::vector<uint8_t> staged_;
  uint32_t skip_left_ = 0;
  bool seen_frame_ = false;

  zstd::FrameHeader frame_;
  size_t block_max_ = 0;
  uint8_t block_type_ = 0;
  size_t block_size_ = 0;
  bool last_block_ = false;
  zstd::History history_;
  zstd::CompressedBlockDecoder blocks_;
  zstd::Xxh64 hash_;
  uint64_t hashed_ = 0;   // output position the hash has reached
  uint64_t drained_ = 0;  // output position handed to the caller
};

}  // namespace unzip::codecs
