/*
 * Runs a state machine over chunks: a control byte, a header of 2, 4 or 5 bytes, then stored bytes
 * or a packed LZMA block, until a zero control byte. Decode alternates between flushing the window
 * to the caller and one Advance, which consumes input or decodes into the window. Stored and LZMA
 * chunks write to the same window, so matches can reach back across chunks until a dictionary
 * reset. The state is kept in members, so input and output may break off at any byte.
 */
#include "codecs/lzma/lzma2_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codecs/lzma/lzma_core.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {

constexpr size_t kMaxChunkInput = 64 * 1024;
constexpr unsigned kMaxLiteralBits = 4;  // LZMA2 allows lc + lp <= 4

class Lzma2Chunks final : public Lzma2Decoder {
 public:
  // The literal tables get the largest size LZMA2 allows, since any later chunk may bring new
  // properties.
  explicit Lzma2Chunks(uint64_t dictionary_size)
      : dictionary_size_(dictionary_size),
        core_(kMaxLiteralBits),
        chunk_(kMaxChunkInput + RangeDecoder::kMaxSymbolInput, 0) {
    window_.Allocate(static_cast<size_t>(dictionary_size));
  }

  // The core keeps its old probabilities here; need_properties_ forces the next LZMA chunk to
  // carry properties, and such a chunk resets the core.
  void Restart() override {
    state_ = State::kControl;
    need_dictionary_reset_ = true;
    need_properties_ = true;
    window_.Clear();
  }

  uint64_t dictionary_size() const override { return dictionary_size_; }

  Result<DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool) override {
    DecodeStep step;
    for (;;) {
      step.produced += window_.Flush(out.subspan(step.produced));
      // Unflushed bytes mean that out is full. If all bytes went out, the loop goes on even with
      // no room left, so a final zero byte can still end the stream in this call.
      if (!window_.flushed()) return step;
      if (window_.at_end()) window_.Wrap();
      Result<bool> advanced = Advance(in, step);
      if (!advanced) return advanced.error();
      if (state_ == State::kEnded && window_.flushed()) {
        step.ended = true;
        return step;
      }
      if (!*advanced) return step;
    }
  }

 private:
  enum class State { kControl, kHeader, kStored, kGather, kLzma, kEnded };

  // One move of the chunk machine; false when it waits for input.
  Result<bool> Advance(std::span<const uint8_t> in, DecodeStep& step) {
    auto rest = in.subspan(step.consumed);
    switch (state_) {
      case State::kControl:
        if (rest.empty()) return false;
        ++step.consumed;
        return StartChunk(rest[0]);
      case State::kHeader:
        if (rest.empty()) return false;
        header_[header_filled_++] = rest[0];
        ++step.consumed;
        if (header_filled_ == header_size_) return ReadHeader();
        return true;
      case State::kStored:
        return CopyStored(rest, step);
      case State::kGather:
        return GatherLzma(rest, step);
      case State::kLzma:
        return DecodeLzma();
      case State::kEnded:
        return false;
    }
    return false;
  }

  Result<bool> StartChunk(uint8_t control) {
    control_ = control;
    header_filled_ = 0;
    if (control == 0x00) {
      state_ = State::kEnded;
      return true;
    }
    // 0x01 is a stored chunk with a dictionary reset, 0x02 one without. From 0x80 on the chunk is
    // LZMA: 0xa0 adds a state reset, 0xc0 new properties and 0xe0 a dictionary reset.
    bool dictionary_reset = control == 0x01 || control >= 0xe0;
    if (control >= 0x03 && control < 0x80) return DamagedStream("commande LZMA2 invalide");
    if (need_dictionary_reset_ && !dictionary_reset)
      return DamagedStream("LZMA2 sans dictionnaire");
    if (dictionary_reset) {
      window_.Clear();
      need_dictionary_reset_ = false;
      // A stored chunk can reset the dictionary too; the next LZMA chunk must then bring
      // properties.
      need_properties_ = true;
    }
    header_size_ = control < 0x80 ? 2 : control >= 0xc0 ? 5 : 4;
    state_ = State::kHeader;
    return true;
  }

  Result<bool> ReadHeader() {
    // Sizes are stored less one, high byte first: 0x01 0x00 means 257 bytes.
    unpacked_left_ = (size_t{header_[0]} << 8 | header_[1]) + 1;
    if (control_ < 0x80) {
      state_ = State::kStored;
      return true;
    }
    // The control byte's low five bits extend the size to at most 0x1f0000 + 0x10000 bytes, 2 MiB.
    unpacked_left_ += size_t{control_ & 0x1fu} << 16;
    packed_size_ = (size_t{header_[2]} << 8 | header_[3]) + 1;
    if (control_ >= 0xc0) {
      // 225 is also the bound in ParseLzmaProperties, so the result below holds a value and can be
      // read unchecked.
      if (header_[4] >= 9 * 5 * 5) return DamagedStream("propriétés LZMA2 invalides");
      auto properties = ParseLzmaProperties(header_[4]);
      if (properties->lc + properties->lp > kMaxLiteralBits) {
        return DamagedStream("propriétés LZMA2 invalides");
      }
      properties_ = *properties;
      need_properties_ = false;
    } else if (need_properties_) {
      return DamagedStream("LZMA2 sans propriétés");
    }
    if (control_ >= 0xa0) core_.Reset(properties_);
    packed_filled_ = 0;
    state_ = State::kGather;
    return true;
  }

  Result<bool> CopyStored(std::span<const uint8_t> rest, DecodeStep& step) {
    size_t n = std::min({rest.size(), unpacked_left_, window_.size() - window_.position()});
    window_.Append(rest.first(n));
    step.consumed += n;
    unpacked_left_ -= n;
    if (unpacked_left_ == 0) state_ = State::kControl;
    // With a full window wrapped beforehand, nothing copied means no input is left, and the
    // machine waits.
    return n > 0 || unpacked_left_ == 0;
  }

  // A whole LZMA chunk is read before decoding: its end is then known and
  // the range decoder may read it without further checks.
  Result<bool> GatherLzma(std::span<const uint8_t> rest, DecodeStep& step) {
    size_t n = std::min(rest.size(), packed_size_ - packed_filled_);
    std::memcpy(chunk_.data() + packed_filled_, rest.data(), n);
    packed_filled_ += n;
    step.consumed += n;
    if (packed_filled_ < packed_size_) return n > 0;
    if (packed_size_ < RangeDecoder::kInitBytes || !rc_.Init(chunk_.data())) {
      return DamagedStream("bloc LZMA2 invalide");
    }
    // The last symbol may read past the packed bytes. Zeros there replace leftovers of a longer
    // chunk, and DecodeLzma notices the overrun by comparing next with end.
    std::fill_n(chunk_.data() + packed_size_, RangeDecoder::kMaxSymbolInput, uint8_t{0});
    state_ = State::kLzma;
    return true;
  }

  Result<bool> DecodeLzma() {
    const uint8_t* end = chunk_.data() + packed_size_;
    size_t start = window_.position();
    // A chunk may be larger than the room left in the window; it is then decoded in several runs,
    // with a flush and a wrap between them.
    size_t limit = start + std::min(unpacked_left_, window_.size() - start);
    // A stop at end + 1 lets a symbol start with all input read, as the range decoder may still
    // hold enough bits for it.
    LzmaStop stop = core_.Decode(rc_, end + 1, window_, limit);
    if (stop != LzmaStop::kLimit || rc_.next > end) return DamagedStream("bloc LZMA2 invalide");
    unpacked_left_ -= window_.position() - start;
    if (unpacked_left_ > 0) return true;
    // A chunk must use up its packed bytes exactly, and no match may run on into the next one.
    if (core_.pending() > 0 || rc_.next != end || !rc_.finished()) {
      return DamagedStream("fin de bloc LZMA2 invalide");
    }
    state_ = State::kControl;
    return true;
  }

  uint64_t dictionary_size_;
  LzmaCore core_;
  LzmaWindow window_;
  RangeDecoder rc_;
  LzmaProperties properties_;
  State state_ = State::kControl;
  bool need_dictionary_reset_ = true;
  bool need_properties_ = true;
  uint8_t control_ = 0;
  std::array<uint8_t, 5> header_{};
  size_t header_size_ = 0;
  size_t header_filled_ = 0;
  size_t unpacked_left_ = 0;
  size_t packed_size_ = 0;
  size_t packed_filled_ = 0;
  std::vector<uint8_t> chunk_;
};

}  // namespace

Result<uint64_t> Lzma2DictionarySize(uint8_t property) {
  if (property > 40) return DamagedStream("dictionnaire LZMA2 invalide");
  if (property == 40) return uint64_t{0xffffffff};
  // Even values give powers of two, odd ones half as much again: 0 gives 2 << 11 = 4 KiB, 1 gives
  // 3 << 11 = 6 KiB, 39 gives 3 << 30 = 3 GiB.
  return uint64_t{2u | (property & 1u)} << (property / 2 + 11);
}

std::unique_ptr<Lzma2Decoder> Lzma2Decoder::Make(uint64_t dictionary_size) {
  return std::make_unique<Lzma2Chunks>(dictionary_size);
}

}  // namespace unzip::codecs
