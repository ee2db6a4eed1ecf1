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

// Matches are copied 16 bytes at a time and may write up to 15 bytes past
// their end. Past the buffer's end that lands in slack; after a wrap it
// lands on the oldest bytes, which the guard keeps out of reach: the
// farthest distance allowed is the size less the guard.
class LzmaWindow {
 public:
  static constexpr size_t kGuard = 16;

  // The window as the symbol loop sees it: a copy held in registers, given
  // back with Commit().
  struct Cursor {
    uint8_t* data;
    size_t position;
    size_t size;
    bool wrapped;

    bool empty() const { return position == 0 && !wrapped; }

    // Whether a zero-based distance reaches a byte written since the reset.
    bool Reaches(uint32_t distance) const {
      return distance < position || (wrapped && distance < size - kGuard);
    }

    uint8_t Back(uint32_t distance) const {
      size_t back = size_t{distance} + 1;
      return data[position >= back ? position - back : position + size - back];
    }

    // The byte before the next one, zero at the start.
    uint8_t Previous() const {
      if (position > 0) return data[position - 1];
      return wrapped ? data[size - 1] : 0;
    }

    void Put(uint8_t byte) { data[position++] = byte; }

    // Copies `length` bytes from `distance` back; the caller keeps within
    // the buffer's end. Not the shared CopyMatchWithSlack, which knows
    // neither the wrap nor the guard (and cost 0.18% more instructions).
    void CopyMatch(uint32_t distance, size_t length) {
      size_t back = size_t{distance} + 1;
      uint8_t* to = data + position;
      if (back > position) return CopyAcrossWrap(back, length);
      const uint8_t* from = to - back;
      position += length;
      if (back >= 16) {
        for (size_t i = 0; i < length; i += 16) std::memcpy(to + i, from + i, 16);
      } else if (back >= 8) {
        for (size_t i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
      } else if (back == 1) {
        std::memset(to, *from, length);
      } else {
        for (size_t i = 0; i < length; ++i) to[i] = from[i];
      }
    }

   private:
    void CopyAcrossWrap(size_t back, size_t length) {
      size_t from = position + size - back;
      for (size_t i = 0; i < length; ++i) {
        data[position++] = data[from++];
        if (from == size) from = 0;
      }
    }
  };

  // Left uninitialised but for the slack: no byte is read before it is
  // written.
  void Allocate(size_t size) {
    size_ = ((std::max<size_t>(size, 4096) + 15) & ~size_t{15}) + kGuard;
    buffer_.Resize(size_ + kSlack);
    std::memset(buffer_.data() + size_, 0, kSlack);
  }

  // Forgets every byte (a dictionary reset).
  void Clear() {
    position_ = 0;
    filled_ = false;
    flushed_ = 0;
  }

  size_t position() const { return position_; }
  size_t size() const { return size_; }
  bool at_end() const { return position_ == size_; }

  Cursor cursor() { return Cursor{buffer_.data(), position_, size_, filled_}; }
  void Commit(const Cursor& cursor) { position_ = cursor.position; }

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
    filled_ = true;
    position_ = 0;
    flushed_ = 0;
  }

  // Throws away what was decoded but not handed out (after damage).
  void Discard() { position_ = flushed_; }

 private:
  static constexpr size_t kSlack = 16;

  RawBuffer<uint8_t> buffer_;
  size_t size_ = 0;
  size_t position_ = 0;
  bool filled_ = false;  // wrapped at least once since the reset
  size_t flushed_ = 0;
};

}  // namespace unzip::codecs
