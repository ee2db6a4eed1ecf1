#include "codecs/deflate/inflater.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace unzip::codecs::inflate {

// Input bits, least significant first. Outside the fast loop the bits
// above `count` are zero. Not the shared LsbBitReader: the fast loop and
// stored blocks work on this cursor's word and input pointers directly.
struct BitCursor {
  const uint8_t* next;
  const uint8_t* end;
  uint64_t buffer;
  uint32_t count;

  bool Pull() {
    if (next == end) return false;
    buffer |= uint64_t{*next++} << count;
    count += 8;
    return true;
  }
  // Takes whole bytes while they fit, so that symbols are found in one try.
  void Fill() {
    while (count <= 56 && Pull()) {
    }
  }
  bool Need(uint32_t wanted) {
    while (count < wanted) {
      if (!Pull()) return false;
    }
    return true;
  }
  uint32_t Peek(uint32_t wanted) const {
    return static_cast<uint32_t>(buffer & ((uint64_t{1} << wanted) - 1));
  }
  void Drop(uint32_t used) {
    buffer >>= used;
    count -= used;
  }
  uint32_t Take(uint32_t wanted) {
    uint32_t value = Peek(wanted);
    Drop(wanted);
    return value;
  }
};

struct OutputCursor {
  uint8_t* begin;  // the oldest byte a match may reach
  uint8_t* next;
  uint8_t* end;

  size_t room() const { return static_cast<size_t>(end - next); }
  size_t history() const { return static_cast<size_t>(next - begin); }
};

namespace {

// A symbol found by the careful path, not yet taken from the input.
struct Symbol {
  TableEntry entry;
  uint32_t code_bits;  // with the root bits when found in a subtable
  uint32_t extra;      // the extra bits' value

  EntryKind kind() const { return Kind(entry); }
  uint32_t value() const { return Value(entry) + extra; }
  uint32_t bits() const { return code_bits + ExtraBits(entry); }
};

constexpr uint8_t kPrecodeOrder[kPrecodeSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                    11, 4,  12, 3, 13, 2, 14, 1, 15};

// Finds the symbol at the front of `bits` once enough input is there to be
// sure of it and of its extra bits; false when the input runs out first.
bool FindSymbol(BitCursor& bits, const TableEntry* table, int root_bits, Symbol& found) {
  for (;;) {
    TableEntry entry = table[bits.buffer & Mask(root_bits)];
    uint32_t code_bits = CodeBits(entry);
    if (Kind(entry) == EntryKind::kSubtable) {
      uint64_t index = (bits.buffer >> root_bits) & Mask(ExtraBits(entry));
      entry = table[Value(entry) + index];
      code_bits = root_bits + CodeBits(entry);
    }
    uint32_t extra_bits = Kind(entry) == EntryKind::kInvalid ? 0 : ExtraBits(entry);
    if (code_bits + extra_bits <= bits.count) {
      found = {entry, code_bits,
               static_cast<uint32_t>((bits.buffer >> code_bits) & Mask(extra_bits))};
      return true;
    }
    if (!bits.Pull()) return false;
  }
}

struct FixedCodes {
  std::vector<TableEntry> litlen;
  std::vector<TableEntry> distance;
};

FixedCodes MakeFixedCodes(Variant variant, int litlen_root, int distance_root) {
  std::array<uint8_t, kLitLenSymbols> litlen_lengths{};
  std::fill_n(litlen_lengths.begin(), 144, 8);
  std::fill_n(litlen_lengths.begin() + 144, 112, 9);
  std::fill_n(litlen_lengths.begin() + 256, 24, 7);
  std::fill_n(litlen_lengths.begin() + 280, 8, 8);
  std::array<uint8_t, kDistanceSymbols> distance_lengths{};
  distance_lengths.fill(5);
  FixedCodes codes{std::vector<TableEntry>(TableCapacity(litlen_root, kLitLenSymbols)),
                   std::vector<TableEntry>(TableCapacity(distance_root, kDistanceSymbols))};
  BuildTable(litlen_lengths, LitLenEntries(variant), litlen_root, false, codes.litlen);
  BuildTable(distance_lengths, DistanceEntries(variant), distance_root, false, codes.distance);
  return codes;
}

}  // namespace

Inflater::Inflater(Variant variant) : variant_(variant) {}

void Inflater::Reset(Variant variant) {
  variant_ = variant;
  state_ = State::kBlockHeader;
  bit_buffer_ = 0;
  bit_count_ = 0;
  final_block_ = false;
  stored_left_ = 0;
  match_length_ = 0;
}

InflateProgress Inflater::Run(std::span<const uint8_t> in, std::span<uint8_t> out, size_t start) {
  Bits bits{in.data(), in.data() + in.size(), bit_buffer_, bit_count_};
  careful_tail_ = false;
  Output output{out.data(), out.data() + start, out.data() + out.size()};
  InflateStatus status;
  do {
    status = Step(bits, output);
  } while (status == InflateStatus::kEnded && state_ != State::kEnded);
  bit_buffer_ = bits.buffer;
  bit_count_ = bits.count;
  return {static_cast<size_t>(bits.next - in.data()),
          static_cast<size_t>(output.next - out.data()) - start, status};
}

// One state's work; kEnded means "go on" unless the stream is over.
InflateStatus Inflater::Step(Bits& bits, Output& out) {
  switch (state_) {
    case State::kBlockHeader:
      return BlockHeader(bits);
    case State::kStoredHeader:
      return StoredHeader(bits);
    case State::kStoredCopy:
      return StoredCopy(bits, out);
    case State::kTableCounts:
      return TableCounts(bits);
    case State::kPrecodeLengths:
      return PrecodeLengths(bits);
    case State::kCodeLengths:
      return CodeLengths(bits);
    case State::kSymbols:
      if (out.room() >= kFastOutputMargin) {
        if (static_cast<size_t>(bits.end - bits.next) >= kFastInputMargin) {
          return FastSymbols(bits, out);
        }
        if (!careful_tail_) return TailSymbols(bits, out);
      }
      return SlowSymbol(bits, out);
    case State::kDistance:
      return SlowDistance(bits, out);
    case State::kCopy:
      return Copy(out);
    case State::kEnded:
      return InflateStatus::kEnded;
  }
  return InflateStatus::kDamaged;
}

InflateStatus Inflater::BlockHeader(Bits& bits) {
  if (final_block_) {
    state_ = State::kEnded;
    return InflateStatus::kEnded;
  }
  if (!bits.Need(3)) return InflateStatus::kNeedInput;
  final_block_ = bits.Take(1) != 0;
  switch (bits.Take(2)) {
    case 0:
      state_ = State::kStoredHeader;
      break;
    case 1:
      UseFixedCodes();
      state_ = State::kSymbols;
      break;
    case 2:
      state_ = State::kTableCounts;
      break;
    default:
      return InflateStatus::kDamaged;
  }
  return InflateStatus::kEnded;
}

void Inflater::UseFixedCodes() {
  static const FixedCodes deflate =
      MakeFixedCodes(Variant::kDeflate, kLitLenRootBits, kDistanceRootBits);
  static const FixedCodes deflate64 =
      MakeFixedCodes(Variant::kDeflate64, kLitLenRootBits, kDistanceRootBits);
  const FixedCodes& codes = variant_ == Variant::kDeflate64 ? deflate64 : deflate;
  litlen_ = codes.litlen.data();
  distance_ = codes.distance.data();
}

InflateStatus Inflater::StoredHeader(Bits& bits) {
  bits.Drop(bits.count & 7);
  if (!bits.Need(32)) return InflateStatus::kNeedInput;
  uint32_t length = bits.Take(16);
  uint32_t check = bits.Take(16);
  if ((length ^ check) != 0xffff) return InflateStatus::kDamaged;
  stored_left_ = length;
  state_ = State::kStoredCopy;
  return InflateStatus::kEnded;
}

InflateStatus Inflater::StoredCopy(Bits& bits, Output& out) {
  // Whole bytes still in the bit buffer come first.
  while (stored_left_ > 0 && bits.count >= 8 && out.room() > 0) {
    *out.next++ = static_cast<uint8_t>(bits.Take(8));
    --stored_left_;
  }
  size_t n =
      std::min({size_t{stored_left_}, out.room(), static_cast<size_t>(bits.end - bits.next)});
  if (n > 0) std::memcpy(out.next, bits.next, n);
  out.next += n;
  bits.next += n;
  stored_left_ -= static_cast<uint32_t>(n);
  if (stored_left_ == 0) {
    state_ = State::kBlockHeader;
    return InflateStatus::kEnded;
  }
  return out.room() == 0 ? InflateStatus::kOutputFull : InflateStatus::kNeedInput;
}

InflateStatus Inflater::TableCounts(Bits& bits) {
  if (!bits.Need(14)) return InflateStatus::kNeedInput;
  length_codes_ = 257 + bits.Take(5);
  distance_codes_ = 1 + bits.Take(5);
  precode_codes_ = 4 + bits.Take(4);
  if (length_codes_ > kMaxLitLenCodes || distance_codes_ > MaxDistanceCodes(variant_)) {
    return InflateStatus::kDamaged;
  }
  precode_lengths_.fill(0);
  lengths_read_ = 0;
  state_ = State::kPrecodeLengths;
  return InflateStatus::kEnded;
}

InflateStatus Inflater::PrecodeLengths(Bits& bits) {
  for (; lengths_read_ < precode_codes_; ++lengths_read_) {
    if (!bits.Need(3)) return InflateStatus::kNeedInput;
    precode_lengths_[kPrecodeOrder[lengths_read_]] = static_cast<uint8_t>(bits.Take(3));
  }
  if (!BuildTable(precode_lengths_, PrecodeEntries(), kPrecodeRootBits, false, precode_table_)) {
    return InflateStatus::kDamaged;
  }
  lengths_read_ = 0;
  state_ = State::kCodeLengths;
  return InflateStatus::kEnded;
}

InflateStatus Inflater::CodeLengths(Bits& bits) {
  uint32_t total = length_codes_ + distance_codes_;
  if (!FastCodeLengths(bits, total)) return InflateStatus::kDamaged;
  while (lengths_read_ < total) {
    bits.Fill();
    Symbol symbol;
    if (!FindSymbol(bits, precode_table_.data(), kPrecodeRootBits, symbol)) {
      return InflateStatus::kNeedInput;
    }
    if (symbol.kind() == EntryKind::kInvalid) return InflateStatus::kDamaged;
    bits.Drop(symbol.bits());
    uint32_t code = Value(symbol.entry);
    if (code < 16) {
      code_lengths_[lengths_read_++] = static_cast<uint8_t>(code);
      continue;
    }
    if (code == 16 && lengths_read_ == 0) return InflateStatus::kDamaged;
    uint8_t repeated = code == 16 ? code_lengths_[lengths_read_ - 1] : 0;
    uint32_t times = symbol.extra + (code == 18 ? 11 : 3);
    if (times > total - lengths_read_) return InflateStatus::kDamaged;
    std::fill_n(code_lengths_.begin() + lengths_read_, times, repeated);
    lengths_read_ += times;
  }
  return BuildCodes();
}

// While a whole word of input is left, lengths are read from a buffer
// refilled a word at a time: a precode symbol and its extra bits take at
// most 14 bits, and the precode is complete, so the root finds every
// symbol.
bool Inflater::FastCodeLengths(Bits& bits, uint32_t total) {
  if (bits.end - bits.next < 8) return true;
  const uint8_t* const last_word = bits.end - 8;
  const TableEntry* const table = precode_table_.data();
  uint64_t buffer = bits.buffer;
  uint32_t count = bits.count;
  const uint8_t* in = bits.next;
  uint32_t read = lengths_read_;
  bool valid = true;
  while (read < total && in <= last_word) {
    if (count < 14) {
      uint64_t word;
      std::memcpy(&word, in, 8);
      buffer |= word << count;
      in += (63 - count) >> 3;
      count |= 56;
    }
    TableEntry entry = table[buffer & Mask(kPrecodeRootBits)];
    uint32_t used = TotalBits(entry);
    uint32_t code = Value(entry);
    uint64_t taken = buffer & Mask(used);
    buffer >>= used;
    count -= used;
    if (code < 16) {
      code_lengths_[read++] = static_cast<uint8_t>(code);
      continue;
    }
    uint32_t times = static_cast<uint32_t>(taken >> ((entry >> 8) & 0xf)) + (code == 18 ? 11 : 3);
    if ((code == 16 && read == 0) || times > total - read) {
      valid = false;
      break;
    }
    // Whole chunks, past the repeat's end if need be: lengths still to
    // come write over the excess, and no call is paid for a few bytes.
    uint8_t repeated = code == 16 ? code_lengths_[read - 1] : 0;
    std::array<uint8_t, kRepeatSlack> chunk;
    chunk.fill(repeated);
    for (uint32_t done = 0; done < times; done += kRepeatSlack) {
      std::memcpy(code_lengths_.data() + read + done, chunk.data(), kRepeatSlack);
    }
    read += times;
  }
  bits.next = in;
  bits.buffer = buffer & Mask(count);
  bits.count = count;
  lengths_read_ = read;
  return valid;
}

InflateStatus Inflater::BuildCodes() {
  auto litlen_lengths = std::span(code_lengths_).first(length_codes_);
  auto distance_lengths = std::span(code_lengths_).subspan(length_codes_, distance_codes_);
  // A block must be able to end.
  if (litlen_lengths[256] == 0) return InflateStatus::kDamaged;
  if (!BuildTable(litlen_lengths, LitLenEntries(variant_), kLitLenRootBits, true,
                  litlen_storage_) ||
      !BuildTable(distance_lengths, DistanceEntries(variant_), kDistanceRootBits, true,
                  distance_storage_)) {
    return InflateStatus::kDamaged;
  }
  litlen_ = litlen_storage_.data();
  distance_ = distance_storage_.data();
  state_ = State::kSymbols;
  return InflateStatus::kEnded;
}

InflateStatus Inflater::SlowSymbol(Bits& bits, Output& out) {
  Symbol symbol;
  if (!FindSymbol(bits, litlen_, kLitLenRootBits, symbol)) return InflateStatus::kNeedInput;
  switch (symbol.kind()) {
    case EntryKind::kLiteral:
      if (out.room() == 0) return InflateStatus::kOutputFull;
      *out.next++ = static_cast<uint8_t>(Value(symbol.entry));
      break;
    case EntryKind::kEndOfBlock:
      state_ = State::kBlockHeader;
      break;
    case EntryKind::kMatch:
      match_length_ = symbol.value();
      state_ = State::kDistance;
      break;
    default:
      return InflateStatus::kDamaged;
  }
  bits.Drop(symbol.bits());
  return InflateStatus::kEnded;
}

InflateStatus Inflater::SlowDistance(Bits& bits, Output& out) {
  Symbol symbol;
  if (!FindSymbol(bits, distance_, kDistanceRootBits, symbol)) return InflateStatus::kNeedInput;
  if (symbol.kind() != EntryKind::kMatch || symbol.value() > out.history()) {
    return InflateStatus::kDamaged;
  }
  bits.Drop(symbol.bits());
  match_distance_ = symbol.value();
  state_ = State::kCopy;
  return InflateStatus::kEnded;
}

InflateStatus Inflater::Copy(Output& out) {
  size_t n = std::min<size_t>(match_length_, out.room());
  const uint8_t* from = out.next - match_distance_;
  for (size_t i = 0; i < n; ++i) out.next[i] = from[i];
  out.next += n;
  match_length_ -= static_cast<uint32_t>(n);
  if (match_length_ > 0) return InflateStatus::kOutputFull;
  state_ = State::kSymbols;
  return InflateStatus::kEnded;
}

InflateStatus Inflater::FastSymbols(Bits& bits, Output& out) {
  FastState state{bits.next, bits.end, out.next, out.begin, out.end, bits.buffer, bits.count};
  FastResult result = DecodeFast(state, litlen_, distance_);
  bits.next = state.in;
  bits.buffer = state.buffer & Mask(state.count);
  bits.count = state.count;
  out.next = state.next;
  return FastStopped(result);
}

// The last input bytes, copied ahead of zeros, go through the fast loop
// too: a run is kept only if it took no bit past the real input, so that it
// decoded what the careful path would have. Otherwise, or on damage, the
// careful path does the same bytes again and finds the exact stop.
InflateStatus Inflater::TailSymbols(Bits& bits, Output& out) {
  // The loop goes on while at most seven zero bytes are loaded, which the
  // buffer can hold unread: a valid block's end is reached in one run, and
  // a stop for want of input always means bits past the end were taken.
  constexpr size_t kTailOverread = 7;
  const size_t real = static_cast<size_t>(bits.end - bits.next);
  std::array<uint8_t, 2 * kFastInputMargin + 8> padded{};
  if (real > 0) std::memcpy(padded.data(), bits.next, real);
  FastState state{padded.data(), padded.data() + real + kTailOverread + kFastInputMargin,
                  out.next,      out.begin,
                  out.end,       bits.buffer,
                  bits.count};
  FastResult result = DecodeFast(state, litlen_, distance_);
  const size_t loaded = static_cast<size_t>(state.in - padded.data());
  const uint32_t zero_bits = loaded > real ? static_cast<uint32_t>(loaded - real) * 8 : 0;
  if (result.stop == FastStop::kDamaged || state.count < zero_bits) {
    careful_tail_ = true;
    return InflateStatus::kEnded;
  }
  bits.next += std::min(loaded, real);
  bits.count = state.count - zero_bits;
  bits.buffer = state.buffer & Mask(bits.count);
  out.next = state.next;
  return FastStopped(result);
}

InflateStatus Inflater::FastStopped(const FastResult& result) {
  switch (result.stop) {
    case FastStop::kRoom:
      break;
    case FastStop::kEndOfBlock:
      state_ = State::kBlockHeader;
      break;
    case FastStop::kPendingCopy:
      match_length_ = result.match_length;
      match_distance_ = result.match_distance;
      state_ = State::kCopy;
      break;
    case FastStop::kDamaged:
      return InflateStatus::kDamaged;
  }
  return InflateStatus::kEnded;
}

}  // namespace unzip::codecs::inflate
