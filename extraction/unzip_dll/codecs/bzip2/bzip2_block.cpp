#include "codecs/bzip2/bzip2_block.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codecs/bzip2/bzip2_decoder.h"
#include "codecs/bzip2/bzip2_huffman.h"
#include "codecs/bzip2/bzip2_move_to_front.h"

namespace unzip::codecs {
namespace {

constexpr int kMinTables = 2;
constexpr int kMaxTables = 6;
constexpr int kGroupSize = 50;
// Selectors past this many are read and ignored, as every reader does.
constexpr uint32_t kMaxSelectors = 18002;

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
  if (count == 0) return DamagedStream("bzip2 sans sélecteur");
  std::array<uint8_t, kMaxTables> order{0, 1, 2, 3, 4, 5};
  std::vector<uint8_t> selectors;
  selectors.reserve(std::min(count, kMaxSelectors));
  for (uint32_t i = 0; i < count; ++i) {
    int index = 0;
    while (bits.Bit()) {
      if (++index >= tables) return DamagedStream("sélecteur bzip2 hors limites");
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
        return DamagedStream("longueur de code bzip2 invalide");
      }
      if (!bits.Bit()) break;
      length += bits.Bit() ? -1 : 1;
      if (bits.overran()) return DamagedStream("table bzip2 tronquée");
    }
    lengths[symbol] = static_cast<uint8_t>(length);
  }
  if (!table.Build({lengths.data(), static_cast<size_t>(symbols)})) {
    return DamagedStream(kOversubscribedTable);
  }
  return Status::Ok();
}

// Runs of the front byte are coded in bijective base two, least
// significant digit first: RUNA adds the digit's weight, RUNB twice it.
// More digits than this make a run longer than any block.
constexpr int kMaxRunDigits = 20;

// `length` copies of `byte` at `to`, where `room` bytes (at least
// `length`) are left. Most runs are short: two word stores beat a call,
// and what they write past the run is written again later.
void WriteRun(uint8_t* to, uint32_t room, uint8_t byte, uint32_t length) {
  if (length <= 16 && room >= 16) {
    uint64_t bytes = byte * 0x0101010101010101u;
    std::memcpy(to, &bytes, 8);
    std::memcpy(to + 8, &bytes, 8);
  } else {
    std::memset(to, byte, length);
  }
}

struct LastColumn {
  uint32_t size = 0;
  std::array<uint32_t, 256> counts{};  // of each byte
};

// Undoes the move-to-front and zero-run coding into `last`. The reader,
// the list's first word and the sizes are locals so that they stay in
// registers through the loop, whatever the bytes written might alias; out
// of line, as inlined into the block reader they went back to the stack.
[[gnu::noinline]] Status ReadSymbols(MsbBitReader& bits, std::span<const Bzip2Huffman> tables,
                                     const std::vector<uint8_t>& selectors, const SymbolMap& map,
                                     std::span<uint8_t> last, LastColumn& column) {
  MsbBitReader in = bits;
  Bzip2MoveToFront order(map.bytes);
  uint64_t first_word = order.first_word();
  auto end_symbol = static_cast<uint32_t>(map.count + 1);
  uint8_t* out = last.data();
  auto capacity = static_cast<uint32_t>(last.size());
  uint32_t size = 0;
  uint32_t run = 0;
  int run_digits = 0;
  const char* damage = nullptr;
  bool ended = false;
  for (size_t group = 0; damage == nullptr && !ended; ++group) {
    if (group == selectors.size()) {
      damage = "sélecteurs bzip2 épuisés";
      break;
    }
    if (in.overran()) {
      damage = "bloc bzip2 tronqué";
      break;
    }
    const Bzip2Huffman& table = tables[selectors[group]];
    for (int i = 0; i < kGroupSize; ++i) {
      uint32_t symbol = table.Decode(in);
      if (symbol <= 1) {
        run += (symbol + 1) << run_digits;
        if (++run_digits > kMaxRunDigits) {
          damage = "bloc bzip2 trop long";
          break;
        }
        continue;
      }
      if (run != 0) {
        if (run > capacity - size) {
          damage = "bloc bzip2 trop long";
          break;
        }
        uint8_t byte = Bzip2MoveToFront::Front(first_word);
        column.counts[byte] += run;
        WriteRun(out + size, capacity - size, byte, run);
        size += run;
        run = 0;
        run_digits = 0;
      }
      if (symbol >= end_symbol) {
        ended = symbol == end_symbol;
        if (!ended) damage = "code bzip2 inconnu";
        break;
      }
      if (size == capacity) {
        damage = "bloc bzip2 trop long";
        break;
      }
      uint8_t byte = order.Take(first_word, symbol - 1);
      ++column.counts[byte];
      out[size++] = byte;
    }
  }
  bits = in;
  column.size = size;
  if (damage != nullptr) return DamagedStream(damage);
  return Status::Ok();
}

}  // namespace

Result<Bzip2Block> ReadBzip2Block(MsbBitReader& bits, std::span<uint8_t> last) {
  if (bits.Bit()) return Error{ErrorKind::kUnsupported, "bloc bzip2 randomisé"};
  Bzip2Block block;
  block.origin = bits.Read(24);
  SymbolMap map = ReadSymbolMap(bits);
  if (map.count == 0) return DamagedStream("bloc bzip2 sans symbole");
  int table_count = static_cast<int>(bits.Read(3));
  if (table_count < kMinTables || table_count > kMaxTables) {
    return DamagedStream("nombre de tables bzip2 invalide");
  }
  auto selectors = ReadSelectors(bits, table_count);
  if (!selectors) return selectors.error();
  int symbol_count = map.count + 2;
  std::array<Bzip2Huffman, kMaxTables> tables;
  for (int t = 0; t < table_count; ++t) {
    if (Status read = ReadTable(bits, symbol_count, tables[t]); !read) return read.error();
  }
  LastColumn column;
  Status symbols = ReadSymbols(bits, {tables.data(), static_cast<size_t>(table_count)}, *selectors,
                               map, last, column);
  if (!symbols) return symbols.error();
  block.size = column.size;
  if (block.origin >= block.size) return DamagedStream("origine bzip2 hors du bloc");
  block.counts = column.counts;
  return block;
}

}  // namespace unzip::codecs
