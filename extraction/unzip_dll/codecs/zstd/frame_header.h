#pragma once
// A Zstandard frame's header, after its magic number.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace unzip::codecs::zstd {

struct FrameHeader {
  uint64_t window = 0;                   // how far back matches may reach
  std::optional<uint64_t> content_size;  // the frame's output, when declared
  uint32_t dictionary = 0;               // zero: none
  bool checksum = false;                 // four bytes of XXH64 follow the last block
};

// The header's length, known from its first byte; zero when that byte has
// its reserved bit set.
size_t FrameHeaderSize(uint8_t descriptor);

// Reads a header of FrameHeaderSize(header[0]) bytes.
FrameHeader ReadFrameHeader(std::span<const uint8_t> header);

}  // namespace unzip::codecs::zstd
