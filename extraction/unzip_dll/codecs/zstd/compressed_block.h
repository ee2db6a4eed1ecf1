#pragma once
// One compressed block: literals and sequences decoded, then executed into
// the frame's history. Tables and repeated offsets carry over between the
// blocks of a frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/zstd/history.h"
#include "codecs/zstd/literals.h"
#include "codecs/zstd/sequences.h"

namespace unzip::codecs::zstd {

class CompressedBlockDecoder {
 public:
  void ResetFrame();

  // After a failure: a bitstream was decoded whole but did not end
  // exactly where it should. The format calls this damage; libzstd lets
  // some of it pass, which its differential test needs to know.
  bool inexact_stream_end() const { return literals_.inexact_end() || sequences_.inexact_end(); }

  // False when the block is damaged or reaches outside the window.
  bool Decode(std::span<const uint8_t> block, size_t max_size, uint64_t window, History& history);

 private:
  bool Execute(std::span<const uint8_t> literals, size_t max_size, uint64_t window,
               History& history);
  // The same, through the ring for a block that wraps around its end.
  bool ExecuteAcrossEnd(std::span<const uint8_t> literals, size_t max_size, uint64_t window,
                        History& history);
  // The offset a sequence names, updating the repeated ones; zero when
  // there is none.
  uint64_t ResolveOffset(const Sequence& sequence);

  LiteralsDecoder literals_;
  SequencesDecoder sequences_;
  std::array<uint64_t, 3> repeated_{};
};

}  // namespace unzip::codecs::zstd
