/*
 * Decodes a sequence of xz streams as a state machine that can stop at any input byte. Decode
 * repeats Advance until a move needs more input or room, or the last stream has ended; each state
 * reads one part of the format and names the next. Fixed-size parts are collected in record_
 * across calls, while block data goes straight through block_. The sizes of each verified block
 * are tallied in blocks_, which the index must match before the footer is read.
 */
#include "codecs/xz/xz_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/shared/stream_decoder.h"
#include "codecs/xz/xz_block.h"
#include "codecs/xz/xz_index.h"
#include "codecs/xz/xz_records.h"

namespace unzip::codecs {
namespace {

// The largest size a header's first byte can give: (255 + 1) * 4.
constexpr size_t kMaxBlockHeader = 1024;

class XzDecoder final : public StreamDecoder {
 public:
  explicit XzDecoder(Crc32Function crc32)
      : crc32_(crc32), block_(crc32), blocks_(crc32), index_(crc32) {}

  Result<DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                            bool input_ended) override {
    DecodeStep step;
    for (;;) {
      auto moved = Advance(in, out, input_ended, step);
      if (!moved) return moved.error();
      if (state_ == State::kEnded) step.ended = true;
      // step adds up over all the moves of one call, so false here still returns what earlier
      // moves consumed and produced.
      if (!*moved || step.ended) return step;
    }
  }

 private:
  enum class State {
    kStreamHeader,
    kBlockStart,
    kBlockHeader,
    kBlockData,
    kBlockPadding,
    kBlockCheck,
    kIndex,
    kFooter,
    kStreamPadding,
    kEnded,
  };

  // One move of the stream machine; false when it waits for input or room.
  Result<bool> Advance(std::span<const uint8_t> in, std::span<uint8_t> out, bool input_ended,
                       DecodeStep& step) {
    auto rest = in.subspan(step.consumed);
    switch (state_) {
      case State::kStreamHeader:
        if (!Gather(rest, step, kXzStreamHeaderSize)) return false;
        return ReadStreamHeader();
      case State::kBlockStart:
        if (rest.empty()) return false;
        // A zero where a block's size byte would stand marks the index. The byte is only looked
        // at, not consumed, as the index reader counts it and takes it into its CRC.
        if (rest[0] == 0) {
          index_ = XzIndexReader(crc32_);
          state_ = State::kIndex;
          return true;
        }
        // The size byte stays in the input for Gather, because the header's CRC covers it. A value
        // of 2 gives a 12-byte header.
        header_size_ = (size_t{rest[0]} + 1) * 4;
        state_ = State::kBlockHeader;
        return true;
      case State::kBlockHeader:
        if (!Gather(rest, step, header_size_)) return false;
        return StartBlock();
      case State::kBlockData:
        return PumpBlock(in, out, input_ended, step);
      case State::kBlockPadding:
        return SkipPadding(rest, step);
      case State::kBlockCheck:
        // With check type 0 the size is 0, so Gather succeeds at once, even on empty input.
        if (!Gather(rest, step, XzCheck::SizeOf(check_type_))) return false;
        return VerifyCheck();
      case State::kIndex:
        return ReadIndex(rest, step);
      case State::kFooter:
        if (!Gather(rest, step, kXzFooterSize)) return false;
        return ReadFooter();
      case State::kStreamPadding:
        return ReadStreamPadding(rest, input_ended, step);
      case State::kEnded:
        return false;
    }
    return false;
  }

  // Collects a record of `size` bytes in `record_`; true once complete.
  bool Gather(std::span<const uint8_t> rest, DecodeStep& step, size_t size) {
    // size must be the same on each call until the record is complete, since gathered_ carries
    // over between calls.
    size_t n = std::min(rest.size(), size - gathered_);
    std::memcpy(record_.data() + gathered_, rest.data(), n);
    gathered_ += n;
    step.consumed += n;
    if (gathered_ < size) return false;
    // Only the count is reset; the bytes stay in record_ for the parser that runs next.
    gathered_ = 0;
    return true;
  }

  Result<bool> ReadStreamHeader() {
    auto check = ParseXzStreamHeader(std::span(record_).first<kXzStreamHeaderSize>(), crc32_);
    if (!check) return check.error();
    check_type_ = *check;
    // Each stream has its own index, so the tally starts again with each stream header.
    blocks_ = XzRecordTally(crc32_);
    state_ = State::kBlockStart;
    return true;
  }

  Result<bool> StartBlock() {
    auto header = ParseXzBlockHeader(std::span(record_).first(header_size_), crc32_);
    if (!header) return header.error();
    if (Status started = block_.Start(*header, check_type_); !started) return started.error();
    state_ = State::kBlockData;
    return true;
  }

  Result<bool> PumpBlock(std::span<const uint8_t> in, std::span<uint8_t> out, bool input_ended,
                         DecodeStep& step) {
    DecodeStep before = step;
    auto done = block_.Pump(in, out, input_ended, step);
    if (!done) return done.error();
    if (*done) {
      // Header and compressed data together are padded to a multiple of four. A 12-byte header
      // with 101 compressed bytes makes 113, which leaves 3 bytes of padding.
      padding_left_ = (4 - (header_size_ + block_.compressed()) % 4) % 4;
      state_ = State::kBlockPadding;
      return true;
    }
    // Progress counts as a move, so Decode calls again; the block stops the loop itself once
    // neither count grows.
    return step.consumed > before.consumed || step.produced > before.produced;
  }

  Result<bool> SkipPadding(std::span<const uint8_t> rest, DecodeStep& step) {
    for (; padding_left_ > 0; --padding_left_) {
      // padding_left_ keeps its value, so the next call resumes at the same padding byte.
      if (rest.empty()) return false;
      if (rest[0] != 0) return DamagedStream("bourrage de bloc xz non nul");
      rest = rest.subspan(1);
      ++step.consumed;
    }
    state_ = State::kBlockCheck;
    return true;
  }

  Result<bool> VerifyCheck() {
    size_t size = XzCheck::SizeOf(check_type_);
    auto computed = block_.FinishCheck();
    // A reserved check type is read past but not compared, as there is nothing to compare it with.
    // For known types the computed length equals size.
    if (XzCheck::Known(check_type_) &&
        !std::equal(computed.begin(), computed.end(), record_.begin(), record_.begin() + size)) {
      return DamagedStream("contrôle de bloc xz faux");
    }
    // The index records the block without its padding: 12 + 101 bytes and a 4-byte check count as
    // 117.
    blocks_.Add(header_size_ + block_.compressed() + size, block_.uncompressed());
    state_ = State::kBlockStart;
    return true;
  }

  Result<bool> ReadIndex(std::span<const uint8_t> rest, DecodeStep& step) {
    // Consumes up to the index's last CRC byte and no further, so the footer starts at the next
    // input byte.
    for (uint8_t byte : rest) {
      ++step.consumed;
      auto done = index_.Feed(byte);
      if (!done) return done.error();
      if (*done) {
        if (!(index_.records() == blocks_)) return DamagedStream("index xz incohérent");
        state_ = State::kFooter;
        return true;
      }
    }
    return false;
  }

  Result<bool> ReadFooter() {
    auto index_size = ParseXzFooter(std::span(record_).first<kXzFooterSize>(), check_type_, crc32_);
    if (!index_size) return index_size.error();
    // The footer repeats the index size, which must equal the number of bytes actually fed to
    // index_.
    if (*index_size != index_.size()) return DamagedStream("pied xz incohérent");
    stream_padding_ = 0;
    state_ = State::kStreamPadding;
    return true;
  }

  // Zero bytes in fours may follow a stream, then another stream.
  Result<bool> ReadStreamPadding(std::span<const uint8_t> rest, bool input_ended,
                                 DecodeStep& step) {
    // A stream header begins with 0xfd, so the zeros up to the first other byte are all padding.
    // The count lasts across calls.
    while (!rest.empty() && rest[0] == 0) {
      rest = rest.subspan(1);
      ++step.consumed;
      ++stream_padding_;
    }
    bool aligned = stream_padding_ % 4 == 0;
    if (!rest.empty()) {
      if (!aligned) return DamagedStream("bourrage de flux xz invalide");
      state_ = State::kStreamHeader;
      return true;
    }
    // More padding or another stream may still come, so the end can be declared only when the
    // caller says the input is over.
    if (!input_ended) return false;
    if (!aligned) return DamagedStream("bourrage de flux xz invalide");
    state_ = State::kEnded;
    return true;
  }

  Crc32Function crc32_;
  State state_ = State::kStreamHeader;
  std::array<uint8_t, kMaxBlockHeader> record_{};
  size_t gathered_ = 0;
  uint8_t check_type_ = 0;
  size_t header_size_ = 0;
  size_t padding_left_ = 0;
  uint64_t stream_padding_ = 0;
  XzBlock block_;
  XzRecordTally blocks_;
  XzIndexReader index_;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeXzDecoder(Crc32Function crc32) {
  return std::make_unique<XzDecoder>(crc32);
}

}  // namespace unzip::codecs
