#include "codecs/zstd/compressed_block.h"

#include <algorithm>
#include <cstring>

#include "codecs/shared/match_copy.h"

#if defined(__GNUC__)
#define NIMBAL_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define NIMBAL_ALWAYS_INLINE inline
#endif

namespace unzip::codecs::zstd {

void CompressedBlockDecoder::ResetFrame() {
  literals_.ResetFrame();
  sequences_.ResetFrame();
  repeated_ = {1, 4, 8};
}

bool CompressedBlockDecoder::Decode(std::span<const uint8_t> block, size_t max_size,
                                    uint64_t window, History& history) {
  auto literals_size = literals_.Decode(block, max_size);
  if (!literals_size) return false;
  if (!sequences_.Decode(block.subspan(*literals_size))) return false;
  return Execute(literals_.literals(), max_size, window, history);
}

namespace {

// The offset a sequence names, updating the repeated ones; zero when
// there is none.
NIMBAL_ALWAYS_INLINE uint64_t ResolveOffset(const Sequence& sequence,
                                            std::array<uint64_t, 3>& repeated) {
  if (sequence.offset_value > 3) {
    const uint64_t offset = sequence.offset_value - 3;
    repeated = {offset, repeated[0], repeated[1]};
    return offset;
  }
  // Without literals, the repeated offsets shift by one and the third
  // names the most recent one less one.
  const size_t index = sequence.offset_value - (sequence.literals == 0 ? 0 : 1);
  if (index == 0) return repeated[0];
  if (index == 1) {
    std::swap(repeated[0], repeated[1]);
    return repeated[0];
  }
  const uint64_t offset = index == 3 ? repeated[0] - 1 : repeated[2];
  repeated = {offset, repeated[0], repeated[1]};
  return offset;
}

}  // namespace

uint64_t CompressedBlockDecoder::ResolveOffset(const Sequence& sequence) {
  return zstd::ResolveOffset(sequence, repeated_);
}

bool CompressedBlockDecoder::Execute(std::span<const uint8_t> literals, size_t max_size,
                                     uint64_t window, History& history) {
  uint8_t* const start = history.LinearHead(max_size);
  if (start == nullptr) return ExecuteAcrossEnd(literals, max_size, window, history);
  // The block cannot wrap: it is written through a pointer, and only
  // matches reaching behind the ring's start take the ring's own path.
  // The ring holds nothing older than the frame, so a match within it is
  // within what the frame wrote.
  const uint8_t* const ring = history.ring_start();
  const uint64_t start_written = history.written();
  uint8_t* const limit = start + max_size;
  uint8_t* out = start;
  uint8_t* counted = start;  // what the history has been told of
  const uint8_t* next_literal = literals.data();
  const uint8_t* const literals_end = literals.data() + literals.size();
  std::array<uint64_t, 3> repeated = repeated_;
  bool ok = true;
  for (const Sequence& stored : sequences_.sequences()) {
    // A copy: the bytes written below might otherwise be the sequence's.
    const Sequence sequence = stored;
    if (sequence.literals > static_cast<size_t>(literals_end - next_literal) ||
        uint64_t{sequence.literals} + sequence.match > static_cast<size_t>(limit - out)) {
      ok = false;
      break;
    }
    CopyChunks(out, next_literal, sequence.literals);
    out += sequence.literals;
    next_literal += sequence.literals;
    const uint64_t offset = zstd::ResolveOffset(sequence, repeated);
    if (offset - 1 < static_cast<size_t>(out - ring) && offset <= window) {
      CopyMatchWithSlack(out, static_cast<size_t>(offset), sequence.match);
    } else {
      const uint64_t written = start_written + static_cast<size_t>(out - start);
      if (offset == 0 || offset > window || offset > written) {
        ok = false;
        break;
      }
      history.Advance(static_cast<size_t>(out - counted));
      history.CopyMatch(static_cast<size_t>(offset), sequence.match);
      counted = out + sequence.match;
    }
    out += sequence.match;
  }
  repeated_ = repeated;
  history.Advance(static_cast<size_t>(out - counted));
  if (!ok) return false;
  const size_t rest = static_cast<size_t>(literals_end - next_literal);
  if (rest > static_cast<size_t>(limit - out)) return false;
  history.Append({next_literal, rest});
  return true;
}

bool CompressedBlockDecoder::ExecuteAcrossEnd(std::span<const uint8_t> literals, size_t max_size,
                                              uint64_t window, History& history) {
  const uint64_t block_start = history.written();
  const uint64_t limit = block_start + max_size;
  size_t next_literal = 0;
  for (const Sequence& sequence : sequences_.sequences()) {
    if (sequence.literals > literals.size() - next_literal) return false;
    const uint64_t end = history.written() + sequence.literals + sequence.match;
    if (end > limit) return false;
    history.AppendPadded(literals.subspan(next_literal, sequence.literals));
    next_literal += sequence.literals;
    const uint64_t offset = ResolveOffset(sequence);
    if (offset == 0 || offset > window || offset > history.written()) return false;
    history.CopyMatch(static_cast<size_t>(offset), sequence.match);
  }
  const size_t rest = literals.size() - next_literal;
  if (history.written() + rest > limit) return false;
  history.Append(literals.subspan(next_literal));
  return true;
}

}  // namespace unzip::codecs::zstd
