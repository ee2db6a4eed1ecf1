#pragma once
// A compressed block's literals section: raw, one repeated byte, or
// Huffman-coded in one or four streams.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/shared/raw_buffer.h"
#include "codecs/zstd/history.h"
#include "codecs/zstd/huffman_table.h"

namespace unzip::codecs::zstd {

class LiteralsDecoder {
 public:
  // Called at each frame's start: the previous Huffman table is gone.
  void ResetFrame() { table_.max_bits = 0; }

  // Decodes the section at the front of `block`; the bytes it used, or
  // nothing when damaged. literals() then holds what it decoded, followed
  // by kCopySlack readable bytes.
  std::optional<size_t> Decode(std::span<const uint8_t> block, size_t max_size);

  std::span<const uint8_t> literals() const { return literals_; }
  // After a failure: a Huffman stream decoded whole but not ended exactly.
  bool inexact_end() const { return inexact_end_; }

 private:
  std::optional<size_t> DecodeHuffman(std::span<const uint8_t> section, size_t size, bool four,
                                      bool new_table);
  // The buffer's first `size` bytes, which become literals().
  std::span<uint8_t> Reserve(size_t size);
  bool DecodeStreams(std::span<const std::span<const uint8_t>> streams,
                     std::span<const std::span<uint8_t>> outs);

  HuffmanTable table_;
  RawBuffer<uint8_t> buffer_;
  std::span<const uint8_t> literals_;
  bool inexact_end_ = false;
};

}  // namespace unzip::codecs::zstd
