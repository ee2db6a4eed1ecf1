/*
 * Decodes a variable-length header whose first byte, the descriptor, tells which fields follow. A
 * caller passes that byte to FrameHeaderSize, gathers as many bytes as it returns, then hands them
 * all to ReadFrameHeader, which walks the fields in stored order. Both functions size the fields
 * through the same two helpers, so the length and the parse agree.
 */
#include "codecs/zstd/frame_header.h"

#include "support/little_endian.h"

namespace unzip::codecs::zstd {
namespace {

constexpr uint8_t kSingleSegment = 0x20;
constexpr uint8_t kReserved = 0x08;
constexpr uint8_t kChecksum = 0x04;

size_t DictionaryFieldSize(uint8_t descriptor) {
  constexpr size_t kSizes[] = {0, 1, 2, 4};
  return kSizes[descriptor & 3];
}

size_t ContentSizeFieldSize(uint8_t descriptor) {
  constexpr size_t kSizes[] = {0, 2, 4, 8};
  const size_t size = kSizes[descriptor >> 6];
  return size == 0 && (descriptor & kSingleSegment) != 0 ? 1 : size;
}

}  // namespace

size_t FrameHeaderSize(uint8_t descriptor) {
  if ((descriptor & kReserved) != 0) return 0;
  const size_t window_field = (descriptor & kSingleSegment) != 0 ? 0 : 1;
  return 1 + window_field + DictionaryFieldSize(descriptor) + ContentSizeFieldSize(descriptor);
}

FrameHeader ReadFrameHeader(std::span<const uint8_t> header) {
  const uint8_t descriptor = header[0];
  FrameHeader frame;
  frame.checksum = (descriptor & kChecksum) != 0;
  size_t next = 1;
  if ((descriptor & kSingleSegment) == 0) {
    const unsigned exponent = header[next] >> 3;
    const unsigned mantissa = header[next] & 7;
    const uint64_t base = uint64_t{1} << (10 + exponent);
    // Byte 0x0B has exponent 1 and mantissa 3: 2048 + 256 * 3 = 2816 bytes.
    frame.window = base + base / 8 * mantissa;
    ++next;
  }
  const size_t dictionary_size = DictionaryFieldSize(descriptor);
  frame.dictionary = static_cast<uint32_t>(LoadLittle(header.subspan(next, dictionary_size)));
  next += dictionary_size;
  const size_t content_field = ContentSizeFieldSize(descriptor);
  if (content_field > 0) {
    uint64_t size = LoadLittle(header.subspan(next, content_field));
    // The two-byte form stores the size less 256.
    if (content_field == 2) size += 256;
    frame.content_size = size;
  }
  // Never an empty optional here: with this flag set, ContentSizeFieldSize returns at least 1.
  if ((descriptor & kSingleSegment) != 0) frame.window = *frame.content_size;
  return frame;
}

}  // namespace unzip::codecs::zstd
