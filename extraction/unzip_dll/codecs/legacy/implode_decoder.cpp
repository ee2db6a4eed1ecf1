#include "codecs/legacy/implode_decoder.h"

#include <array>

#include "codecs/legacy/legacy_decoder.h"
#include "codecs/legacy/shannon_fano.h"
#include "codecs/shared/lz_history.h"
#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {
namespace {

// A match: flag, low distance bits, two codes, the extra length byte.
constexpr int kStepBits = 1 + 7 + 2 * ShannonFanoCode::kMaxLength + 8;
constexpr uint32_t kLongLength = 63;

class ImplodeDecoder final : public LegacyDecoder {
 public:
  explicit ImplodeDecoder(const ImplodeOptions& options)
      : LegacyDecoder(kStepBits),
        history_(options.size),
        low_distance_bits_(options.large_window ? 7 : 6),
        minimum_length_(options.literal_tree ? 3 : 2),
        literal_tree_(options.literal_tree),
        tree_(options.literal_tree ? kLiterals : kLengths) {}

 private:
  enum Tree { kLiterals, kLengths, kDistances, kTrees };

  size_t Flush(std::span<uint8_t> out) override { return history_.Flush(out); }
  bool Finished() const override { return history_.finished(); }

  Status Step(LsbBitReader& bits) override {
    if (tree_ < kTrees) return ReadTreeByte(static_cast<uint8_t>(bits.Read(8)));
    if (bits.Read(1) != 0) {
      history_.Literal(
          static_cast<uint8_t>(literal_tree_ ? codes_[kLiterals].Decode(bits) : bits.Read(8)));
      return Status::Ok();
    }
    uint32_t distance = bits.Read(low_distance_bits_);
    distance |= codes_[kDistances].Decode(bits) << low_distance_bits_;
    uint32_t length = codes_[kLengths].Decode(bits);
    if (length == kLongLength) length += bits.Read(8);
    history_.Match(distance + 1, length + minimum_length_);
    return Status::Ok();
  }

  // A tree is its count of bytes less one, then bytes of a bit length less
  // one (low nibble) for a run of symbols (high nibble, less one).
  Status ReadTreeByte(uint8_t byte) {
    if (tree_bytes_left_ < 0) {
      tree_bytes_left_ = byte + 1;
      return Status::Ok();
    }
    size_t symbols = tree_ == kLiterals ? 256 : 64;
    size_t run = (byte >> 4) + 1u;
    if (lengths_filled_ + run > symbols) return DamagedStream("arbre de Shannon-Fano trop long");
    for (size_t i = 0; i < run; ++i) lengths_[lengths_filled_++] = (byte & 0x0f) + 1;
    if (--tree_bytes_left_ > 0) return Status::Ok();
    if (lengths_filled_ != symbols) return DamagedStream("arbre de Shannon-Fano trop court");
    Status built = codes_[tree_].Build(std::span(lengths_).first(symbols));
    tree_bytes_left_ = -1;
    lengths_filled_ = 0;
    ++tree_;
    return built;
  }

  LzHistory history_;
  int low_distance_bits_;
  uint32_t minimum_length_;
  bool literal_tree_;
  int tree_;                  // the tree being read, kTrees once all are
  int tree_bytes_left_ = -1;  // -1: the byte count comes next
  size_t lengths_filled_ = 0;
  std::array<uint8_t, ShannonFanoCode::kMaxSymbols> lengths_{};
  std::array<ShannonFanoCode, kTrees> codes_{};
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeImplodeDecoder(const ImplodeOptions& options) {
  return std::make_unique<ImplodeDecoder>(options);
}

}  // namespace unzip::codecs
