#include "compressed_block.h"

#include <algorithm>
#include <cstring>

#include "match_copy.h"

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

uint64_t CompressedBlockDecoder::ResolveOffset(const Sequence& sequence) {
  if (sequence.offset_value > 3) {
    const uint64_t offset = sequence.offset_value - 3;
    repeated_ = {offset, repeated_[0], repeated_[1]};
    return offset;
  }
  // Without literals, the repeated offsets shift by one and the third
  // names the most recent one less one.
  const size_t index = sequence.offset_value - (sequence.literals == 0 ? 0 : 1);
  const uint64_t offset = index == 3 ? repeated_[0] - 1 : repeated_[index];
  if (index == 0) return offset;
  if (index == 1) {
    std::swap(repeated_[0], repeated_[1]);
  } else {
    repeated_ = {offset, repeated_[0], repeated_[1]};
  }
  return offset;
}

bool CompressedBlockDecoder::Execute(std::span<const uint8_t> literals, size_t max_size,
                                     uint64_t window, History& history) {
  uint8_t* const start = history.LinearHead(max_size);
  if (start == nullptr) return ExecuteAcrossEnd(literals, max_size, window, history);
  // The block cannot wrap: it is written through a pointer, and only
  // matches reaching behind the ring's start take the ring's own path.
  const uint8_t* const ring = history.ring_start();
  const uint64_t start_written = history.written();
  uint8_t* const limit = start + max_size;
  uint8_t* out = start;
  uint8_t* counted = start;  // what the history has been told of
  size_t next_literal = 0;
  bool ok = true;
  for (const Sequence& sequence : sequences_.sequences()) {
    if (sequence.literals > literals.size() - next_literal ||
        uint64_t{sequence.literals} + sequence.match > static_cast<size_t>(limit - out)) {
      ok = false;
      break;
    }
    CopyChunks(out, literals.data() + next_literal, sequence.literals);
    out += sequence.literals;
    next_literal += sequence.literals;
    const uint64_t offset = ResolveOffset(sequence);
    const uint64_t written = start_written + static_cast<size_t>(out - start);
    if (offset == 0 || offset > window || offset > written) {
      ok = false;
      break;
    }
    if (offset <= static_cast<size_t>(out - ring)) {
      CopyMatchWithSlack(out, static_cast<size_t>(offset), sequence.match);
    } else {
      history.Advance(static_cast<size_t>(out - counted));
      history.CopyMatch(static_cast<size_t>(offset), sequence.match);
      counted = out + sequence.match;
    }
    out += sequence.match;
  }
  history.Advance(static_cast<size_t>(out - counted));
  if (!ok) return false;
  const size_t rest = literals.size() - next_literal;
  if (rest > static_cast<size_t>(limit - out)) return false;
  history.Append(literals.subspan(next_literal));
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
