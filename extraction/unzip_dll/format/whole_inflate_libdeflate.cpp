// libdeflate inflates a whole stream about twice as fast as zlib, but only
// from memory to memory: used for entries small enough to hold twice.
#include <libdeflate.h>

#include <algorithm>
#include <string>
#include <vector>

#include "methods.h"

namespace unzip {
namespace {

// Both the compressed and the inflated bytes are held at once.
constexpr uint64_t kWholeLimit = 8u << 20;

// The first Read takes in all the compressed bytes and inflates them in one go; later calls only
// copy out of the result. Damage and excess size therefore show before a single byte is handed
// out.
class WholeInflateSource final : public ByteSource {
 public:
  WholeInflateSource(std::unique_ptr<ByteSource> compressed, const ZipEntry& entry)
      : compressed_(std::move(compressed)),
        name_(entry.name),
        compressed_size_(entry.compressed_size),
        declared_size_(entry.uncompressed_size) {}

  Result<size_t> Read(std::span<uint8_t> out) override {
    if (!inflated_) {
      if (Status done = InflateAll(); !done) return done.error();
      inflated_ = true;
    }
    // Yields 0 once everything is served, which callers take as the end. Ten bytes read in fours
    // come out as 4, 4, 2 and 0.
    size_t n = std::min(out.size(), output_.size() - served_);
    std::copy_n(output_.begin() + static_cast<ptrdiff_t>(served_), n, out.begin());
    served_ += n;
    return n;
  }

  Status Finish() override { return compressed_->Finish(); }

 private:
  Status InflateAll() {
    std::vector<uint8_t> input(static_cast<size_t>(compressed_size_));
    size_t have = 0;
    for (;;) {
      auto got = compressed_->Read(std::span(input).subspan(have));
      // A source that ends early leaves `have` below the declared size, and only those bytes go to
      // the inflater, not the zeros behind them.
      if (!got) return got.error();
      if (*got == 0) break;
      have += *got;
    }
    // One byte more than declared: a longer stream shows as a size error.
    output_.resize(static_cast<size_t>(declared_size_) + 1);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (inflater == nullptr) {
      return Error{ErrorKind::kInternal, "Mémoire insuffisante pour décompresser"};
    }
    size_t produced = 0;
    libdeflate_result result = libdeflate_deflate_decompress(
        inflater, input.data(), have, output_.data(), output_.size(), &produced);
    // Freed before the result is looked at, so the error returns below do not leak it.
    libdeflate_free_decompressor(inflater);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
      return Error{ErrorKind::kChecksum, "Taille incorrecte : " + name_};
    }
    if (result != LIBDEFLATE_SUCCESS) {
      return Error{ErrorKind::kFormat, "Données compressées invalides : " + name_};
    }
    // Passing &produced lets libdeflate accept a stream shorter than the buffer and report its
    // real length, so the spare byte is cut off here.
    output_.resize(produced);
    return Status::Ok();
  }

  std::unique_ptr<ByteSource> compressed_;
  std::string name_;
  uint64_t compressed_size_;
  uint64_t declared_size_;
  std::vector<uint8_t> output_;
  size_t served_ = 0;
  bool inflated_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> MakeWholeInflater(std::unique_ptr<ByteSource>& compressed,
                                              const ZipEntry& entry) {
  // Tested before the move: on a null return the caller still owns `compressed` and can stream it
  // instead. Exactly 8388608 bytes is still accepted. The limit also keeps the casts to size_t and
  // the added byte in InflateAll from overflowing.
  if (entry.compressed_size > kWholeLimit || entry.uncompressed_size > kWholeLimit) {
    return nullptr;
  }
  return std::make_unique<WholeInflateSource>(std::move(compressed), entry);
}

// Takes the checksum so far and returns it extended by `bytes`, so data can be passed in pieces,
// starting from 0.
uint32_t UpdateCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace unzip
