/*
 * Decodes a run of Zstandard frames from input and output buffers of any size, as a state machine.
 * Decode alternates between delivering what the history holds and calling Advance, which collects
 * the needed_ bytes of the current state and gives them to its handler. A handler that goes on to
 * a new piece sets state_ and needed_ together, since the next Take trusts the pair. Skippable
 * frames are passed over without being collected.
 */
#include "codecs/zstd/zstd_decoder.h"

#include <algorithm>
#include <array>
#include <string>

#include "codecs/shared/stream_decoder.h"
#include "support/little_endian.h"

namespace unzip::codecs {
namespace {

constexpr uint32_t kFrameMagic = 0xFD2FB528;
constexpr uint32_t kSkippableMagic = 0x184D2A50;  // low four bits free
constexpr size_t kMaxBlock = 128 * 1024;
constexpr uint64_t kMinWindow = 1024;

enum BlockType : uint8_t { kRawBlock = 0, kRleBlock = 1, kCompressedBlock = 2 };

}  // namespace

// No piece collected is larger than a block, so staged_ does not reallocate later.
ZstdDecoder::ZstdDecoder() { staged_.reserve(kMaxBlock); }

Result<DecodeStep> ZstdDecoder::Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                       bool input_ended) {
  DecodeStep step;
  for (;;) {
    // Output goes out before more input is taken, so nothing undelivered is left in the history
    // when Advance decodes a block or starts a frame. If out is filled by the very last byte,
    // `ended` comes with the next call.
    if (drained_ < history_.written()) {
      const size_t copied = history_.CopyOut(drained_, out.subspan(step.produced));
      drained_ += copied;
      step.produced += copied;
      if (step.produced == out.size()) return step;
      continue;
    }
    const bool at_boundary = state_ == State::kMagic && staged_.empty();
    // Another frame may follow, so the stream ends only where the input does, between frames.
    // Without seen_frame_, empty input would pass for a complete stream.
    if (at_boundary && seen_frame_ && input_ended && step.consumed == in.size()) {
      step.ended = true;
      return step;
    }
    auto progress = Advance(in, step.consumed);
    if (!progress) return progress.error();
    if (*progress == Progress::kNeedInput) return step;
  }
}

// Gives `count` bytes in one piece: a view into `in` when all are there, otherwise staged_, filled
// over several calls. Staged bytes count as consumed, so they must not be offered again. The view
// holds only until staged_ changes.
std::span<const uint8_t> ZstdDecoder::Take(size_t count, std::span<const uint8_t> in,
                                           size_t& consumed) {
  const size_t available = in.size() - consumed;
  if (staged_.empty() && available >= count) {
    consumed += count;
    return in.subspan(consumed - count, count);
  }
  const size_t take = std::min(available, count - staged_.size());
  staged_.insert(staged_.end(), in.begin() + consumed, in.begin() + consumed + take);
  consumed += take;
  if (staged_.size() < count) return {};
  return staged_;
}

Result<ZstdDecoder::Progress> ZstdDecoder::Advance(std::span<const uint8_t> in, size_t& consumed) {
  if (state_ == State::kSkipping) {
    const size_t take = std::min<size_t>(skip_left_, in.size() - consumed);
    consumed += take;
    skip_left_ -= static_cast<uint32_t>(take);
    if (skip_left_ > 0) return Progress::kNeedInput;
    state_ = State::kMagic;
    needed_ = 4;
    return Progress::kAdvanced;
  }
  auto bytes = Take(needed_, in, consumed);
  // When needed_ is zero, as for an empty raw block, this passes without input.
  if (bytes.size() < needed_) return Progress::kNeedInput;
  Status status;
  switch (state_) {
    case State::kMagic:
      status = OnMagic(bytes);
      break;
    case State::kFrameDescriptor:
      needed_ = zstd::FrameHeaderSize(bytes[0]);
      if (needed_ == 0) return DamagedStream("bit réservé dans l'en-tête de trame Zstandard");
      state_ = State::kFrameHeader;
      // The descriptor stays staged as the header's first byte, hence the return before the clear
      // below. A single byte is never staged by Take, so `bytes` views `in` here and not the
      // vector being assigned.
      staged_.assign(bytes.begin(), bytes.end());
      return Progress::kAdvanced;
    case State::kFrameHeader:
      status = OnFrameHeader(bytes);
      break;
    case State::kSkipSize:
      skip_left_ = LoadLittle32(bytes.data());
      state_ = State::kSkipping;
      break;
    case State::kBlockHeader:
      status = OnBlockHeader(bytes);
      break;
    case State::kBlockBody:
      status = OnBlockBody(bytes);
      break;
    case State::kChecksum:
      status = OnChecksum(bytes);
      break;
    case State::kSkipping:
      break;
  }
  staged_.clear();
  if (!status) return status.error();
  return Progress::kAdvanced;
}

Status ZstdDecoder::OnMagic(std::span<const uint8_t> bytes) {
  const uint32_t magic = LoadLittle32(bytes.data());
  seen_frame_ = true;
  if ((magic & 0xFFFFFFF0u) == kSkippableMagic) {
    state_ = State::kSkipSize;
    needed_ = 4;
    return Status::Ok();
  }
  if (magic != kFrameMagic) return DamagedStream("pas une trame Zstandard");
  state_ = State::kFrameDescriptor;
  needed_ = 1;
  return Status::Ok();
}

Status ZstdDecoder::OnFrameHeader(std::span<const uint8_t> bytes) {
  frame_ = zstd::ReadFrameHeader(bytes);
  if (frame_.dictionary != 0) {
    return Error{ErrorKind::kUnsupported, "Zstandard : dictionnaire " +
                                              std::to_string(frame_.dictionary) +
                                              " requis, non pris en charge"};
  }
  if (frame_.window > kMaxDecoderMemory) {
    return Error{ErrorKind::kUnsupported, "Zstandard : fenêtre de " +
                                              std::to_string(frame_.window) +
                                              " octets, au-delà de la limite de 256 Mio"};
  }
  block_max_ = static_cast<size_t>(std::min<uint64_t>(frame_.window, kMaxBlock));
  // A content of 5000 bytes in an 8 MiB window needs only 5000 bytes of history; a content of 10
  // gets the minimum of 1024.
  uint64_t kept = std::min(frame_.window, frame_.content_size.value_or(frame_.window));
  history_.StartFrame(static_cast<size_t>(std::max(kept, kMinWindow)), block_max_);
  blocks_.ResetFrame();
  hash_.Reset();
  hashed_ = 0;
  drained_ = 0;
  state_ = State::kBlockHeader;
  needed_ = 3;
  return Status::Ok();
}

Status ZstdDecoder::OnBlockHeader(std::span<const uint8_t> bytes) {
  const uint32_t header = LoadLittle24(bytes.data());
  // Bytes 43 00 00 make 67: the last block, type 1, size 67 >> 3 = 8, so one byte follows and is
  // repeated 8 times.
  last_block_ = (header & 1) != 0;
  block_type_ = header >> 1 & 3;
  block_size_ = header >> 3;
  if (block_type_ == 3) return DamagedStream("type de bloc Zstandard réservé");
  if (block_size_ > block_max_) return DamagedStream("bloc Zstandard plus grand que permis");
  // This cannot wrap, as OnBlockBody refuses a frame grown past its content size. A compressed
  // block's block_size_ counts input, so its output is checked after decoding instead.
  const uint64_t room = frame_.content_size.value_or(UINT64_MAX) - history_.written();
  if (block_type_ != kCompressedBlock && block_size_ > room) {
    return DamagedStream("bloc Zstandard au-delà de la taille annoncée");
  }
  state_ = State::kBlockBody;
  needed_ = block_type_ == kRleBlock ? 1 : block_size_;
  return Status::Ok();
}

Status ZstdDecoder::OnBlockBody(std::span<const uint8_t> bytes) {
  if (block_type_ == kRawBlock) {
    history_.Append(bytes);
  } else if (block_type_ == kRleBlock) {
    history_.AppendRepeated(bytes[0], block_size_);
  } else if (!blocks_.Decode(bytes, block_max_, frame_.window, history_)) {
    return DamagedStream(blocks_.inexact_stream_end() ? kInexactStreamEnd
                                                      : "bloc compressé Zstandard invalide");
  }
  if (frame_.content_size && history_.written() > *frame_.content_size) {
    return DamagedStream("trame Zstandard plus longue que sa taille annoncée");
  }
  // Done after each block, while its bytes are still in the history.
  if (frame_.checksum) HashNewOutput();
  if (!last_block_) {
    state_ = State::kBlockHeader;
    needed_ = 3;
    return Status::Ok();
  }
  if (frame_.checksum) {
    state_ = State::kChecksum;
    needed_ = 4;
    return Status::Ok();
  }
  return EndFrame();
}

void ZstdDecoder::HashNewOutput() {
  for (std::span<const uint8_t> piece : history_.Since(hashed_)) hash_.Update(piece);
  hashed_ = history_.written();
}

Status ZstdDecoder::OnChecksum(std::span<const uint8_t> bytes) {
  // Decode has delivered the whole frame by now, so a caller may rely on its bytes only once this
  // has passed.
  if (LoadLittle32(bytes.data()) != static_cast<uint32_t>(hash_.Digest()))
    return DamagedStream("somme de contrôle Zstandard fausse");
  return EndFrame();
}

// Without a checksum the last block is still undelivered here, so the history and drained_ stay as
// they are until the next frame header.
Status ZstdDecoder::EndFrame() {
  if (frame_.content_size && history_.written() != *frame_.content_size) {
    return DamagedStream("trame Zstandard plus courte que sa taille annoncée");
  }
  state_ = State::kMagic;
  needed_ = 4;
  return Status::Ok();
}

}  // namespace unzip::codecs
