#include "codecs/deflate/fast_symbols.h"

#include <cstring>

#include "codecs/shared/cpu_paths.h"
#include "codecs/shared/match_copy.h"

namespace unzip::codecs::inflate {
namespace {

// The bit buffer of the fast loop: refilled a whole word at a time, so the
// bits above `count` are the input's next bits, not zeros.
struct WordBits {
  const uint8_t* in;
  uint64_t buffer;
  uint32_t count;

  // Leaves at least 56 bits; reads 8 bytes, advances at most 7.
  NIMBAL_ALWAYS_INLINE void Refill() {
    uint64_t word;
    std::memcpy(&word, in, 8);
    buffer |= word << count;
    in += (63 - count) >> 3;
    count |= 56;
  }
  NIMBAL_ALWAYS_INLINE void Drop(uint32_t bits) {
    buffer >>= bits;
    count -= bits;
  }
  // The root entry for the next code; reads no bits that are not there.
  NIMBAL_ALWAYS_INLINE TableEntry Peek(const TableEntry* table, int root_bits) const {
    return table[buffer & Mask(root_bits)];
  }
  // Follows a root entry into its subtable, dropping the root bits; the
  // entry's own bits stay to be dropped.
  NIMBAL_ALWAYS_INLINE TableEntry Resolve(TableEntry entry, const TableEntry* table,
                                          int root_bits) {
    if (entry & kSubtableFlag) [[unlikely]] {
      Drop(root_bits);
      entry = table[Value(entry) + (buffer & Mask((entry >> 8) & 0xf))];
    }
    return entry;
  }
  NIMBAL_ALWAYS_INLINE TableEntry Lookup(const TableEntry* table, int root_bits) {
    return Resolve(Peek(table, root_bits), table, root_bits);
  }
  // As Lookup, for the literal/length code: a literal, the most common
  // symbol, is never a subtable, so that test comes first.
  NIMBAL_ALWAYS_INLINE TableEntry LookupLitLen(const TableEntry* table) {
    TableEntry entry = Peek(table, kLitLenRootBits);
    if (entry & kLiteralFlag) [[likely]]
      return entry;
    return Resolve(entry, table, kLitLenRootBits);
  }
  // Drops a match entry's code and extra bits, returning its value plus
  // them. A match entry has no flags, so its bits 8-13 are its code bits
  // alone, and a shift by a register reads no more than six bits.
  NIMBAL_ALWAYS_INLINE uint32_t Take(TableEntry entry) {
    uint32_t total = TotalBits(entry);
    uint64_t taken = buffer & Mask(total);
    Drop(total);
    return Value(entry) + static_cast<uint32_t>(taken >> ((entry >> 8) & 0x3f));
  }
};

// The next root entry is looked up as soon as the bits for it are known,
// so that its load overlaps the work on the current symbol. A turn takes
// at most 115 bits and leaves at most 63 in the buffer, so it reads less
// than 32 bytes ahead.
NIMBAL_ALWAYS_INLINE FastResult Decode(FastState& state, const TableEntry* litlen,
                                       const TableEntry* distances) {
  WordBits bits{state.in, state.buffer, state.count};
  const uint8_t* const in_end = state.in_end;
  uint8_t* next = state.next;
  uint8_t* const out_begin = state.out_begin;
  uint8_t* const out_end = state.out_end;
  FastResult result{FastStop::kRoom, 0, 0};
  if (static_cast<size_t>(in_end - bits.in) < kFastInputMargin ||
      static_cast<size_t>(out_end - next) < kFastOutputMargin) {
    return result;
  }
  // The last positions a turn may start from.
  const uint8_t* const in_limit = in_end - kFastInputMargin;
  uint8_t* const out_limit = out_end - kFastOutputMargin;
  // Where a match's copy must end to leave its slack inside the output: an
  // address, as it may lie before a short output's start, so that the room
  // left before it may be negative.
  const uintptr_t copy_room_end = reinterpret_cast<uintptr_t>(out_end) - kCopySlack;
  bits.Refill();
  TableEntry entry = bits.Peek(litlen, kLitLenRootBits);
  do {
    bits.Refill();
    if (!(entry & kLiteralFlag)) entry = bits.Resolve(entry, litlen, kLitLenRootBits);
    // Three literals take at most 45 of the 56 bits, leaving 19 of the
    // word for the next root entry.
    if (entry & kLiteralFlag) {
      bits.Drop(TotalBits(entry));
      *next++ = static_cast<uint8_t>(Value(entry));
      entry = bits.LookupLitLen(litlen);
      if (entry & kLiteralFlag) {
        bits.Drop(TotalBits(entry));
        *next++ = static_cast<uint8_t>(Value(entry));
        entry = bits.LookupLitLen(litlen);
        if (entry & kLiteralFlag) {
          bits.Drop(TotalBits(entry));
          *next++ = static_cast<uint8_t>(Value(entry));
          entry = bits.Peek(litlen, kLitLenRootBits);
          continue;
        }
      }
    }
    if (entry & (kEndOfBlockFlag | kInvalidFlag)) {
      if (entry & kEndOfBlockFlag) {
        bits.Drop(TotalBits(entry));
        result.stop = FastStop::kEndOfBlock;
      } else {
        result.stop = FastStop::kDamaged;
      }
      break;
    }
    // A length takes at most 31 bits, a distance 29.
    if (bits.count < 31) bits.Refill();
    uint32_t length = bits.Take(entry);
    if (bits.count < 29) bits.Refill();
    entry = bits.Lookup(distances, kDistanceRootBits);
    if (entry & kInvalidFlag) {
      result.stop = FastStop::kDamaged;
      break;
    }
    uint32_t distance = bits.Take(entry);
    if (distance > static_cast<size_t>(next - out_begin)) {
      result.stop = FastStop::kDamaged;
      break;
    }
    if (static_cast<intptr_t>(copy_room_end - reinterpret_cast<uintptr_t>(next)) <
        static_cast<intptr_t>(length)) {
      result = {FastStop::kPendingCopy, length, distance};
      break;
    }
    if (bits.count < kLitLenRootBits) bits.Refill();
    entry = bits.Peek(litlen, kLitLenRootBits);
    CopyMatchWithSlack(next, distance, length);
    next += length;
  } while (bits.in <= in_limit && next <= out_limit);
  state.in = bits.in;
  state.buffer = bits.buffer;
  state.count = bits.count;
  state.next = next;
  return result;
}

FastResult DecodeGeneric(FastState& state, const TableEntry* litlen, const TableEntry* distances) {
  return Decode(state, litlen, distances);
}

#if NIMBAL_BMI2_PATH
__attribute__((target("bmi2"))) FastResult DecodeBmi2(FastState& state, const TableEntry* litlen,
                                                      const TableEntry* distances) {
  return Decode(state, litlen, distances);
}
#endif

}  // namespace

FastResult DecodeFast(FastState& state, const TableEntry* litlen, const TableEntry* distances) {
#if NIMBAL_BMI2_PATH
  if (CpuHasBmi2()) return DecodeBmi2(state, litlen, distances);
#endif
  return DecodeGeneric(state, litlen, distances);
}

}  // namespace unzip::codecs::inflate
