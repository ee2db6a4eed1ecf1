/*
 * Serves a slice of the file from a position and a remaining count that move together, so reads
 * stop at the slice's end. ReadFully works on any source and gathers its short reads.
 */
#include "zip/methods/range_source.h"

#include <algorithm>

#include "zip/format_error.h"

namespace unzip {
namespace {

class RangeSource final : public ByteSource {
 public:
  RangeSource(std::shared_ptr<const InputFile> file, uint64_t offset, uint64_t length)
      : file_(std::move(file)), next_(offset), left_(length) {}

  Result<size_t> Read(std::span<uint8_t> out) override {
    auto want = static_cast<size_t>(std::min<uint64_t>(out.size(), left_));
    if (want == 0) return size_t{0};
    // Set before reading, so even a failed read rules out mapping afterwards.
    read_any_ = true;
    // The position moves only after a full read; a failure leaves it where it was.
    if (Status read = file_->ReadExactlyAt(next_, out.first(want)); !read) return read.error();
    next_ += want;
    left_ -= want;
    return want;
  }

  std::unique_ptr<Mapping> MapWhole() override {
    // After a read, next_ and left_ cover only the tail, which is not the whole range.
    if (read_any_) return nullptr;
    return file_->Map(next_, left_);
  }

 private:
  std::shared_ptr<const InputFile> file_;
  uint64_t next_;
  uint64_t left_;
  bool read_any_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> MakeRangeSource(std::shared_ptr<const InputFile> file, uint64_t offset,
                                            uint64_t length) {
  return std::make_unique<RangeSource>(std::move(file), offset, length);
}

Status ReadFully(ByteSource& source, std::span<uint8_t> out) {
  while (!out.empty()) {
    auto got = source.Read(out);
    if (!got) return got.error();
    if (*got == 0) return Damaged("données chiffrées tronquées");
    out = out.subspan(*got);
  }
  return Status::Ok();
}

}  // namespace unzip
