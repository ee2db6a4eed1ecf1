// Whole entries inflate about twice as fast as streamed ones, but only
// from memory to memory: used for entries small enough to hold twice, and
// for larger ones from the mapped archive into the mapped output file.
#include <algorithm>
#include <bit>
#include <memory>
#include <string>

#include "codecs/shared/raw_buffer.h"
#include "zip/methods/methods.h"

namespace unzip {
namespace {

constexpr size_t kSmallestInput = 64u << 10;

class WholeInflateSource final : public ByteSource {
 public:
  WholeInflateSource(std::unique_ptr<ByteSource> compressed, const ZipEntry& entry)
      : compressed_(std::move(compressed)),
        name_(entry.name),
        method_(entry.method),
        compressed_size_(entry.compressed_size),
        declared_size_(entry.uncompressed_size) {}

  Result<size_t> Read(std::span<uint8_t> out) override {
    if (!inflated_) {
      inflated_ = true;
      // Room for the declared size only: a longer stream does not fit, and
      // shows as a size error.
      auto room = static_cast<size_t>(declared_size_);
      if (out.size() >= room) return InflateAll(out.first(room));  // no copy
      output_.Resize(room);
      Result<size_t> produced = InflateAll(output_.span());
      if (!produced) return produced.error();
      output_size_ = *produced;
    }
    size_t n = std::min(out.size(), output_size_ - served_);
    std::copy_n(output_.data() + served_, n, out.begin());
    served_ += n;
    return n;
  }

  // Straight into the caller's buffer: the inflated bytes are not held
  // twice, nor copied again on their way out.
  Result<bool> ReadWhole(std::span<uint8_t> out) override {
    if (inflated_ || out.size() != declared_size_) return false;
    inflated_ = true;
    Result<size_t> produced = InflateAll(out);
    if (!produced) return produced.error();
    if (*produced != out.size()) return Error{ErrorKind::kChecksum, "Taille incorrecte : " + name_};
    return true;
  }

  Status Finish() override { return compressed_->Finish(); }

 private:
  Result<size_t> InflateAll(std::span<uint8_t> output) {
    // In steps of powers of two, so that the next entry's input reuses
    // this one's pages instead of faulting in new ones.
    auto size = static_cast<size_t>(compressed_size_);
    codecs::RawBuffer<uint8_t> input(std::bit_ceil(std::max(size, kSmallestInput)));
    std::span<uint8_t> free = input.span().first(size);
    for (;;) {
      auto got = compressed_->Read(free);
      if (!got) return got.error();
      if (*got == 0) break;
      free = free.subspan(*got);
    }
    size_t have = size - free.size();
    return InflateBuffer(input.span().first(have), output, method_, name_);
  }

  std::unique_ptr<ByteSource> compressed_;
  std::string name_;
  uint16_t method_;
  uint64_t compressed_size_;
  uint64_t declared_size_;
  codecs::RawBuffer<uint8_t> output_;
  size_t output_size_ = 0;
  size_t served_ = 0;
  bool inflated_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> MakeWholeInflater(std::unique_ptr<ByteSource>& compressed,
                                              const ZipEntry& entry) {
  if (entry.compressed_size > kInflatedWholeAtMost ||
      entry.uncompressed_size > kInflatedWholeAtMost) {
    return nullptr;
  }
  return std::make_unique<WholeInflateSource>(std::move(compressed), entry);
}

Result<bool> InflateMapped(ByteSource& compressed, std::span<uint8_t> out, uint16_t method,
                           const std::string& name) {
  std::unique_ptr<Mapping> input = compressed.MapWhole();
  if (!input) return false;
  Result<size_t> produced = InflateBuffer(input->bytes(), out, method, name);
  if (!produced) return produced.error();
  if (*produced != out.size()) return Error{ErrorKind::kChecksum, "Taille incorrecte : " + name};
  return true;
}

}  // namespace unzip
