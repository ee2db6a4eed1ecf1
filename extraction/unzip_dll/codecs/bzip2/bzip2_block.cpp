#include "codecs/bzip2/bzip2_block.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "codecs/bzip2/bzip2_decoder.h"
#include "codecs/bzip2/bzip2_huffman.h"

namespace unzip::codecs {
namespace {

constexpr int kMinTables = 2;
constexpr int kMaxTables = 6;
constexpr int kGroupSize = 50;
// Selectors past this many are read and ignored, as every reader does.
constexpr uint32_t kMaxSelectors = 18002;

Error Damaged(const char* what) { return Error{ErrorKind::kFormat, what}; }

struct SymbolMap {
  std::array<uint8_t, 256> bytes{};  // byte of each used symbol, in order
  int count = 0;
};

SymbolMap ReadSymbolMap(MsbBitReader& bits) {
  SymbolMap map;
  uint32_t ranges = bits.Read(16);
  for (int range = 0; range < 16; ++range) {
    if ((ranges & (0x8000u >> range)) == 0) continue;
    uint32_t used = bits.Read(16);
    for (int low = 0; low < 16; ++low) {
      if (used & (0x8000u >> low)) map.bytes[map.count++] = static_cast<uint8_t>(range * 16 + low);
    }
  }
  return map;
}

// Selectors are move-to-front coded indices of the tables, in unary.
Result<std::vector<uint8_t>> ReadSelectors(MsbBitReader& bits, int tables) {
  uint32_t count = bits.Read(15);
  if (count == 0) return Damaged("bzip2 sans sélecteur");
  std::array<uint8_t, kMaxTables> order{0, 1, 2, 3, 4, 5};
  std::vector<uint8_t> selectors;
  selectors.reserve(std::min(count, kMaxSelectors));
  for (uint32_t i = 0; i < count; ++i) {
    int index = 0;
    while (bits.Bit()) {
      if (++index >= tables) return Damaged("sélecteur bzip2 hors limites");
    }
    uint8_t table = order[index];
    for (; index > 0; --index) order[index] = order[index - 1];
    order[0] = table;
    if (i < kMaxSelectors) selectors.push_back(table);
    if (bits.overran()) break;
  }
  return selectors;
}

// Each length starts from the previous one and moves by steps of one.
Status ReadTable(MsbBitReader& bits, int symbols, Bzip2Huffman& table) {
  std::array<uint8_t, Bzip2Huffman::kMaxSymbols> lengths{};
  int length = static_cast<int>(bits.Read(5));
  for (int symbol = 0; symbol < symbols; ++symbol) {
    for (;;) {
      if (length < 1 || length > Bzip2Huffman::kMaxLength) {
        return Damaged("longueur de code bzip2 invalide");
      }
      if (!bits.Bit()) break;
      length += bits.Bit() ? -1 : 1;
      if (bits.overran()) return Damaged("table bzip2 tronquée");
    }
    lengths[symbol] = static_cast<uint8_t>(length);
  }
  if (!table.Build({lengths.data(), static_cast<size_t>(symbols)})) {
    return Damaged(kOversubscribedTable);
  }
  return Status::Ok();
}

// Undoes the move-to-front and zero-run coding into `last`, counting bytes.
class SymbolSink {
 public:
  SymbolSink(const SymbolMap& map, std::span<uint8_t> last) : last_(last) {
    std::memcpy(front_.data(), map.bytes.data(), map.bytes.size());
  }

  bool AddRunSymbol(int symbol) {
    if (run_weight_ > last_.size()) return false;
    run_ += (static_cast<uint32_t>(symbol) + 1) * run_weight_;
    run_weight_ <<= 1;
    return run_ <= last_.size() - size_;
  }

  bool AddByte(int position) {
    if (run_ > 0 && !FlushRun()) return false;
    if (size_ == last_.size()) return false;
    uint8_t byte = MoveToFront(static_cast<size_t>(position));
    ++counts_[byte];
    last_[size_++] = byte;
    return true;
  }

  bool FlushRun() {
    if (run_ > last_.size() - size_) return false;
    auto byte = static_cast<uint8_t>(front_[0]);
    counts_[byte] += run_;
    std::memset(last_.data() + size_, byte, run_);
    size_ += run_;
    run_ = 0;
    run_weight_ = 1;
    return true;
  }

  uint32_t size() const { return size_; }
  const std::array<uint32_t, 256>& counts() const { return counts_; }

 private:
  // Eight bytes a step, in aligned words, each read before the word below
  // it is written: a call to memmove cost more than the move itself, and
  // reading back a word just written in part stalls the store.
  uint8_t MoveToFront(size_t position) {
    static_assert(std::endian::native == std::endian::little);
    uint8_t byte = reinterpret_cast<const uint8_t*>(front_.data())[position];
    size_t word = position / 8;
    uint64_t current = front_[word];
    unsigned moved = 8 * (static_cast<unsigned>(position % 8) + 1);
    uint64_t keep = moved == 64 ? 0 : ~uint64_t{0} << moved;
    for (;;) {
      uint64_t below = word > 0 ? front_[word - 1] : 0;
      uint64_t carry = word > 0 ? below >> 56 : byte;
      front_[word] = (current & keep) | (((current << 8) | carry) & ~keep);
      if (word == 0) return byte;
      keep = 0;
      current = below;
      --word;
    }
  }

  std::span<uint8_t> last_;
  std::array<uint64_t, 32> front_{};  // the 256 byte values, front first
  std::array<uint32_t, 256> counts_{};
  uint32_t size_ = 0;
  uint32_t run_ = 0;
  uint32_t run_weight_ = 1;
};

Status ReadSymbols(MsbBitReader& bits, std::span<const Bzip2Huffman> tables,
                   const std::vector<uint8_t>& selectors, int end_symbol, SymbolSink& sink) {
  for (size_t group = 0;; ++group) {
    if (group == selectors.size()) return Damaged("sélecteurs bzip2 épuisés");
    if (bits.overran()) return Damaged("bloc bzip2 tronqué");
    const Bzip2Huffman& table = tables[selectors[group]];
    for (int i = 0; i < kGroupSize; ++i) {
      int symbol = table.Decode(bits);
      if (symbol < 0) return Damaged("code bzip2 inconnu");
      bool fits = true;
      if (symbol <= 1) {
        fits = sink.AddRunSymbol(symbol);
      } else if (symbol == end_symbol) {
        if (!sink.FlushRun()) return Damaged("bloc bzip2 trop long");
        return Status::Ok();
      } else {
        fits = sink.AddByte(symbol - 1);
      }
      if (!fits) return Damaged("bloc bzip2 trop long");
    }
  }
}

}  // namespace

Result<Bzip2Block> ReadBzip2Block(MsbBitReader& bits, std::span<uint8_t> last) {
  if (bits.Bit()) return Error{ErrorKind::kUnsupported, "bloc bzip2 randomisé"};
  Bzip2Block block;
  block.origin = bits.Read(24);
  SymbolMap map = ReadSymbolMap(bits);
  if (map.count == 0) return Damaged("bloc bzip2 sans symbole");
  int table_count = static_cast<int>(bits.Read(3));
  if (table_count < kMinTables || table_count > kMaxTables) {
    return Damaged("nombre de tables bzip2 invalide");
  }
  auto selectors = ReadSelectors(bits, table_count);
  if (!selectors) return selectors.error();
  int symbol_count = map.count + 2;
  std::array<Bzip2Huffman, kMaxTables> tables;
  for (int t = 0; t < table_count; ++t) {
    if (Status read = ReadTable(bits, symbol_count, tables[t]); !read) return read.error();
  }
  SymbolSink sink(map, last);
  Status symbols = ReadSymbols(bits, {tables.data(), static_cast<size_t>(table_count)}, *selectors,
                               symbol_count - 1, sink);
  if (!symbols) return symbols.error();
  block.size = sink.size();
  if (block.origin >= block.size) return Damaged("origine bzip2 hors du bloc");
  block.counts = sink.counts();
  return block;
}

}  // namespace unzip::codecs
