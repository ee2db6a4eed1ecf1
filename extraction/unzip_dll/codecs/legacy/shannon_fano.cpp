#include "codecs/legacy/shannon_fano.h"

#include "codecs/legacy/legacy_decoder.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {

Status ShannonFanoCode::Build(std::span<const uint8_t> lengths) {
  counts_.fill(0);
  for (uint8_t length : lengths) ++counts_[length];
  int left = 1;  // codes of the current length still unassigned
  for (int length = 1; length <= kMaxLength; ++length) {
    left = 2 * left - counts_[length];
    if (left < 0) return DamagedStream("arbre de Shannon-Fano sursouscrit");
  }
  if (left != 0) return DamagedStream("arbre de Shannon-Fano incomplet");
  std::array<uint16_t, kMaxLength + 2> next{};
  for (int length = 1; length <= kMaxLength; ++length) {
    next[length + 1] = next[length] + counts_[length];
  }
  for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    symbols_[next[lengths[symbol]]++] = static_cast<uint8_t>(symbol);
  }
  FillTable();
  return Status::Ok();
}

void ShannonFanoCode::FillTable() {
  table_.fill(0);
  uint32_t canonical = 0;
  size_t index = 0;
  for (int length = 1; length <= kTableBits; ++length) {
    for (int i = 0; i < counts_[length]; ++i, ++index, ++canonical) {
      // The code is the canonical one inverted; its first bit is the
      // lowest of the look-up index.
      uint32_t code = ~canonical & ((1u << length) - 1);
      uint32_t reversed = 0;
      for (int bit = 0; bit < length; ++bit) reversed |= ((code >> bit) & 1) << (length - 1 - bit);
      for (uint32_t slot = reversed; slot < table_.size(); slot += 1u << length) {
        table_[slot] = static_cast<uint16_t>(symbols_[index] | length << 8);
      }
    }
    canonical <<= 1;
  }
}

uint32_t ShannonFanoCode::Decode(LsbBitReader& bits) const {
  uint16_t entry = table_[bits.Peek(kTableBits)];
  if (entry == 0) return DecodeLong(bits);
  bits.Skip(entry >> 8);
  return entry & 0xff;
}

uint32_t ShannonFanoCode::DecodeLong(LsbBitReader& bits) const {
  uint32_t window = ~bits.Peek(kMaxLength);
  int code = 0;   // the canonical code read so far
  int first = 0;  // the first canonical code of this length
  int index = 0;  // its symbol's place in symbols_
  for (int length = 1; length <= kMaxLength; ++length) {
    code |= static_cast<int>((window >> (length - 1)) & 1);
    int count = counts_[length];
    if (code - first < count) {
      bits.Skip(length);
      return symbols_[index + code - first];
    }
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  bits.Skip(kMaxLength);  // a complete code never gets here
  return 0;
}

}  // namespace unzip::codecs
