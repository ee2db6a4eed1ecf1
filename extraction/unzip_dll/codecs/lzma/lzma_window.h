#pragma once
// The LZMA dictionary: a circular buffer the decoder writes into and
// copies matches within, and from which decoded bytes are handed out.
// Its size is a multiple of 16 so that positions in it give the low bits
// of the stream position the coder's contexts use.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "codecs/shared/raw_buffer.h"

namespace unzip::codecs {

class LzmaWindow {
 public:
  // Left uninitialised: no byte is read before it is written.
  void Allocate(size_t size) {
    size_ = (std::max<size_t>(size, 4096) + 15) & ~size_t{15};
    buffer_.Resize(size_);
  }

  // Forgets every byte (a dictionary reset).
  void Clear() {
    position_ = 0;
    filled_ = 0;
    flushed_ = 0;
  }

  size_t position() const { return position_; }
  size_t size() const { return size_; }
  bool empty() const { return position_ == 0 && filled_ == 0; }
  bool at_end() const { return position_ == size_; }

  // Whether a zero-based distance reaches a byte written since the reset.
  bool Reaches(uint32_t distance) const { return distance < position_ || distance < filled_; }

  uint8_t Back(uint32_t distance) const {
    size_t back = size_t{distance} + 1;
    return buffer_[position_ >= back ? position_ - back : position_ + size_ - back];
  }

  void Put(uint8_t byte) { buffer_[position_++] = byte; }

  // Copies `length` bytes from `distance` back; the caller keeps within
  // the buffer's end. Not the shared CopyMatchWithSlack: with its slack
  // saved and put back it cost 0.18% more instructions (codec_bench_a, 2 MB).
  void CopyMatch(uint32_t distance, size_t length) {
    size_t back = size_t{distance} + 1;
    size_t from = position_ >= back ? position_ - back : position_ + size_ - back;
    uint8_t* data = buffer_.data();
    bool apart =
        from + length <= position_ || (from >= position_ + length && from + length <= size_);
    if (apart) {
      std::memcpy(data + position_, data + from, length);
      position_ += length;
      return;
    }
    for (size_t i = 0; i < length; ++i) {
      data[position_++] = data[from++];
      if (from == size_) from = 0;
    }
  }

  // Stored data (an uncompressed chunk) straight into the dictionary.
  void Append(std::span<const uint8_t> bytes) {
    std::memcpy(buffer_.data() + position_, bytes.data(), bytes.size());
    position_ += bytes.size();
  }

  // Hands out what was decoded since the last call.
  size_t Flush(std::span<uint8_t> out) {
    size_t n = std::min(out.size(), position_ - flushed_);
    std::memcpy(out.data(), buffer_.data() + flushed_, n);
    flushed_ += n;
    return n;
  }
  bool flushed() const { return flushed_ == position_; }

  // Starts over at the buffer's front once all of it was handed out.
  void Wrap() {
    filled_ = size_;
    position_ = 0;
    flushed_ = 0;
  }

  // Throws away what was decoded but not handed out (after damage).
  void Discard() { position_ = flushed_; }

 private:
  RawBuffer<uint8_t> buffer_;
  size_t size_ = 0;
  size_t position_ = 0;
  size_t filled_ = 0;  // the whole buffer once wrapped
  size_t flushed_ = 0;
};

}  // namespace unzip::codecs
