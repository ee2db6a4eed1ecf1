// Damaged streams, each refused cleanly whole and streamed, with no read
// or write outside a buffer (the sanitizers watch).
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "codecs/deflate/inflate.h"
#include "codecs/tests/inflate_driver.h"

namespace unzip::codecs {
namespace {

using testing::BitWriter;
using testing::Bytes;
using testing::FixedDistance;
using testing::FixedSymbol;

// A final fixed-code block of these literal/length symbols, distance
// symbols marked by Distance().
constexpr uint32_t Distance(uint32_t symbol) { return 0x10000 | symbol; }

// The first field is the final-block bit, the second the block type, 1 for fixed codes. The mark
// 0x10000 lies above every symbol, so masking it off gives the distance symbol back. No extra bits
// are passed along, so the symbols used here are ones that need none.
Bytes FixedBlock(std::initializer_list<uint32_t> symbols) {
  BitWriter out;
  out.Field(1, 1).Field(1, 2);
  for (uint32_t symbol : symbols) {
    if (symbol & 0x10000) {
      FixedDistance(out, symbol & 0xffff);
    } else {
      FixedSymbol(out, symbol);
    }
  }
  return out.Finish();
}

// A dynamic block header whose precode gives the lengths 0-15 four bits
// each, followed by the literal/length and distance code lengths.
BitWriter DynamicBlock(const std::vector<uint8_t>& litlen, const std::vector<uint8_t>& distance) {
  BitWriter out;
  out.Field(1, 1).Field(2, 2);
  // The counts are stored less 257 and less 1, so litlen needs at least 257 lengths and distance
  // at least one; fewer would wrap around.
  out.Field(static_cast<uint32_t>(litlen.size() - 257), 5);
  out.Field(static_cast<uint32_t>(distance.size() - 1), 5);
  // The precode count is stored less 4, so 15 announces all 19 lengths.
  out.Field(15, 4);
  // Precode lengths are sent in this fixed order. Sixteen codes of 4 bits fill the precode
  // exactly, so the code of each length is its own value, which is why the lengths below are
  // written as they are.
  for (uint32_t symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15}) {
    out.Field(symbol < 16 ? 4 : 0, 3);
  }
  for (uint8_t length : litlen) out.Code(length, 4);
  for (uint8_t length : distance) out.Code(length, 4);
  return out;
}

std::vector<uint8_t> Lengths(size_t count, uint8_t length) {
  return std::vector<uint8_t>(count, length);
}

// Every byte 8 bits, the end of block too: 257 codes over-fill 8 bits.
std::vector<uint8_t> WithEndOfBlock(uint8_t byte_length, uint8_t end_length) {
  // With 9 and 1 the code is complete: 256 codes of 9 bits take half the space and the end of
  // block's single bit takes the other half.
  auto lengths = Lengths(257, byte_length);
  lengths[256] = end_length;
  return lengths;
}

// A dynamic block header whose precode gives the repeats 16-18 three bits
// and the lengths 0-9 four bits, then these precode symbols, each with its
// extra bits as {symbol, extra}. Trailing bytes leave a word of input after
// the lengths, as in any longer stream.
Bytes RepeatsBlock(std::initializer_list<std::pair<uint32_t, uint32_t>> symbols) {
  BitWriter out;
  // Count fields of 0 ask for 257 literal/length lengths and one distance length, so a valid
  // block's symbols must give 258 lengths in all.
  out.Field(1, 1).Field(2, 2).Field(0, 5).Field(0, 5).Field(15, 4);
  for (uint32_t symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15}) {
    // Three codes of 3 bits and ten of 4 bits fill the precode exactly: 3/8 + 10/16 = 1.
    out.Field(symbol >= 16 ? 3 : symbol <= 9 ? 4 : 0, 3);
  }
  for (auto [symbol, extra] : symbols) {
    if (symbol >= 16) {
      // Canonical codes number the shorter ones first: 16 to 18 get 0 to 2, and the 4-bit codes
      // start at 3 * 2 = 6, so length 9 gets 15. For 18 the extra bits add to 11 zeros: 127 gives
      // 138 and 107 gives 118, together the 256 zeros that the cases below put before the end of
      // block.
      out.Code(symbol - 16, 3).Field(extra, symbol == 16 ? 2 : symbol == 17 ? 3 : 7);
    } else {
      out.Code(symbol + 6, 4);
    }
  }
  for (int i = 0; i < 16; ++i) out.Field(0, 8);
  return out.Finish();
}

// out_size is the room given to the whole decode. 64 is ample for the small blocks; the cases that
// set it want an exact fit or one byte too few.
struct Case {
  const char* name;
  std::function<Bytes()> stream;
  WholeInflateOutcome outcome;
  size_t out_size = 64;
};

// Each hand-built contrast case differs in one symbol from a damaged one, which shows that the
// refusal comes from the damage and not from how the block was built.
std::vector<Case> Cases() {
  return {
      {"block type 3", [] { return BitWriter().Field(1, 1).Field(3, 2).Finish(); },
       WholeInflateOutcome::kDamaged},
      {"stored length check",
       [] {
         // The second length must be the complement of the first, 0xfffc for 3. Both are 3 here,
         // and the three data bytes are present, so the check alone can refuse the block.
         return BitWriter()
             .Field(1, 1)
             .Field(0, 2)
             .AlignToByte()
             .Field(3, 16)
             .Field(3, 16)
             .Byte('a')
             .Byte('b')
             .Byte('c')
             .Finish();
       },
       WholeInflateOutcome::kDamaged},
      {"over-subscribed precode",
       [] {
         BitWriter out;
         out.Field(1, 1).Field(2, 2).Field(0, 5).Field(0, 5).Field(15, 4);
         // Nineteen codes of one bit, where two already fill the precode.
         for (int i = 0; i < 19; ++i) out.Field(1, 3);
         return out.Finish();
       },
       WholeInflateOutcome::kDamaged},
      {"incomplete precode",
       [] {
         BitWriter out;
         out.Field(1, 1).Field(2, 2).Field(0, 5).Field(0, 5).Field(0, 4);
         // The count field 0 leaves four lengths, for 16, 17, 18 and 0. Only symbol 0 gets a code,
         // of 2 bits, so three quarters of the precode stay unused.
         out.Field(0, 3).Field(0, 3).Field(0, 3).Field(2, 3).Code(0, 2);
         return out.Finish();
       },
       WholeInflateOutcome::kDamaged},
      {"too many literal/length codes",
       [] {
         // 257 + 30 = 287 codes, one more than the 286 the format allows.
         return BitWriter().Field(1, 1).Field(2, 2).Field(30, 5).Field(0, 5).Field(0, 4).Finish();
       },
       WholeInflateOutcome::kDamaged},
      {"too many distance codes",
       [] {
         // 1 + 30 = 31 distance codes, one more than the 30 allowed.
         return BitWriter().Field(1, 1).Field(2, 2).Field(0, 5).Field(30, 5).Field(0, 4).Finish();
       },
       WholeInflateOutcome::kDamaged},
      {"over-subscribed literal/length code",
       [] { return DynamicBlock(WithEndOfBlock(8, 1), {1}).Finish(); },
       WholeInflateOutcome::kDamaged},
      {"repeat with no length before it",
       [] {
         return RepeatsBlock({{16, 0}});
       },
       WholeInflateOutcome::kDamaged},
      {"repeat past the last length",
       [] {
         // Cut at the last length, the repeat would leave a valid block.
         return RepeatsBlock({{18, 127}, {18, 107}, {1, 0}, {16, 3}});
       },
       WholeInflateOutcome::kDamaged},
      {"repeats up to the last length, for contrast",
       [] {
         // 256 zeros, the end of block's one bit, no distance code.
         return RepeatsBlock({{18, 127}, {18, 107}, {1, 0}, {0, 0}});
       },
       WholeInflateOutcome::kEnded},
      {"incomplete literal/length code",
       [] { return DynamicBlock(WithEndOfBlock(0, 2), {1}).Finish(); },
       WholeInflateOutcome::kDamaged},
      {"no end of block", [] { return DynamicBlock(WithEndOfBlock(8, 0), {1}).Finish(); },
       WholeInflateOutcome::kDamaged},
      {"incomplete distance code",
       [] {
         // Two codes of 2 bits fill half of the distance code. The literal/length code is
         // complete, so the refusal has to come from the distances.
         return DynamicBlock(WithEndOfBlock(9, 1), {2, 2}).Finish();
       },
       WholeInflateOutcome::kDamaged},
      {"over-subscribed distance code",
       [] {
         // Three codes of one bit, where two fill the distance code.
         return DynamicBlock(WithEndOfBlock(9, 1), {1, 1, 1}).Finish();
       },
       WholeInflateOutcome::kDamaged},
      {"distance before the start",
       [] {
         // Symbol 257 copies 3 bytes and distance symbol 0 means 1 byte back, but nothing has been
         // written yet.
         return FixedBlock({257, Distance(0), 256});
       },
       WholeInflateOutcome::kDamaged},
      {"distance one past the output",
       [] {
         // Distance symbol 1 means 2 bytes back, and only the 'a' is there.
         return FixedBlock({'a', 257, Distance(1), 256});
       },
       WholeInflateOutcome::kDamaged},
      {"length code 286", [] { return FixedBlock({286}); }, WholeInflateOutcome::kDamaged},
      {"distance code 30 outside Deflate64",
       [] {
         // The fixed code has 5-bit codes for distance symbols 30 and 31 too, but Deflate gives
         // them no distance.
         return FixedBlock({'a', 257, Distance(30), 256});
       },
       WholeInflateOutcome::kDamaged},
      {"a valid block, for contrast",
       [] {
         // The 'a' and three copies of it from 1 byte back make 4 bytes, exactly the room given.
         return FixedBlock({'a', 257, Distance(0), 256});
       },
       WholeInflateOutcome::kEnded, 4},
      {"output longer than declared",
       [] { return testing::ZlibDeflate(testing::MixedData(1000, 9), 6, Z_DEFAULT_STRATEGY); },
       WholeInflateOutcome::kTooLong, 999},
      {"stored output longer than declared",
       [] { return testing::ZlibDeflate(testing::MixedData(1000, 9), 0, Z_DEFAULT_STRATEGY); },
       WholeInflateOutcome::kTooLong, 999},
      {"no final block",
       [] {
         // The final-block flag is the lowest bit of the first byte. With it cleared, the decoder
         // looks for another block and meets the end of the input.
         Bytes stream = FixedBlock({256});
         stream[0] &= 0xfe;  // not the final block
         return stream;
       },
       WholeInflateOutcome::kTruncated},
  };
}

TEST(MalformedInflateTest, EachFailsCleanlyWholeAndStreamed) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Bytes stream = c.stream();
    Bytes out(c.out_size);
    EXPECT_EQ(InflateWhole(stream, out, Variant::kDeflate).outcome, c.outcome);
    // A stream has no declared size.
    if (c.outcome != WholeInflateOutcome::kDamaged &&
        c.outcome != WholeInflateOutcome::kTruncated) {
      // This leaves out kEnded and kTooLong: the driver takes whatever the decoder writes, so both
      // would give a result.
      continue;
    }
    for (size_t piece : {size_t{1}, stream.size()}) {
      EXPECT_FALSE(testing::StreamInflate(stream, piece, 1).has_value()) << piece;
    }
  }
}

TEST(MalformedInflateTest, EveryEarlyEndIsTruncation) {
  Bytes data = testing::MixedData(3000, 10);
  for (int level : {0, 1, 9}) {
    Bytes packed = testing::ZlibDeflate(data, level, Z_DEFAULT_STRATEGY);
    // Size 0 is included, so empty input must count as truncated too.
    for (size_t size = 0; size < packed.size(); ++size) {
      Bytes out(data.size());
      auto prefix = std::span(packed).first(size);
      ASSERT_EQ(InflateWhole(prefix, out, Variant::kDeflate).outcome,
                WholeInflateOutcome::kTruncated)
          << level << " " << size;
      ASSERT_FALSE(testing::StreamInflate(prefix, 100, 100).has_value()) << level << " " << size;
    }
  }
}

}  // namespace
}  // namespace unzip::codecs
