/*
 * Caps each read at what is left of the declared size and folds the bytes into a running CRC. The
 * end is checked only when the caller reads again after the last byte, so a caller of Read has to
 * go on until it gets 0. ReadWhole does the copy and the end checks in one call; when it returns
 * false, the counters here are unchanged.
 */
#include "zip/methods/entry_reader.h"

#include <algorithm>
#include <array>
#include <string>

#include "zip/methods/methods.h"

namespace unzip {
namespace {

class CheckedReader final : public EntryReader {
 public:
  CheckedReader(std::unique_ptr<ByteSource> data, const ZipEntry& entry)
      : data_(std::move(data)),
        name_(entry.name),
        expected_size_(entry.uncompressed_size),
        expected_crc_(entry.crc32),
        check_crc_(entry.has_crc()) {}

  Result<size_t> Read(std::span<uint8_t> out) override {
    if (finished_ || out.empty()) return size_t{0};
    uint64_t left = expected_size_ - produced_;
    if (left == 0) {
      if (Status end = Finish(); !end) return end.error();
      return size_t{0};
    }
    auto got = data_->Read(out.first(static_cast<size_t>(std::min<uint64_t>(out.size(), left))));
    if (!got) return got.error();
    // The source ended early: with 100 bytes declared and 60 produced, a 0 here is a size error
    // and not a normal end.
    if (*got == 0) return WrongSize();
    Checksum(out.first(*got));
    produced_ += *got;
    return got;
  }

  Result<bool> ReadWhole(std::span<uint8_t> out) override {
    if (produced_ != 0 || finished_ || out.size() != expected_size_) return false;
    Result<bool> whole = data_->ReadWhole(out);
    if (!whole || !*whole) return whole;
    Checksum(out);
    produced_ = expected_size_;
    if (Status end = Finish(); !end) return end.error();
    return true;
  }

 private:
  // The data must end exactly at the declared size.
  Status Finish() {
    // One byte of room is enough: after 100 of 100 declared bytes, any further byte means the data
    // is too long.
    std::array<uint8_t, 1> probe{};
    auto extra = data_->Read(probe);
    if (!extra) return extra.error();
    if (*extra != 0) return WrongSize();
    if (Status source = data_->Finish(); !source) return source;
    if (check_crc_ && crc_ != expected_crc_) {
      return Error{ErrorKind::kChecksum, "CRC incorrect : " + name_};
    }
    // Set last, so after a failed check the next Read runs the checks again instead of returning
    // 0.
    finished_ = true;
    return Status::Ok();
  }

  Error WrongSize() const { return Error{ErrorKind::kChecksum, "Taille incorrecte : " + name_}; }

  void Checksum(std::span<const uint8_t> bytes) { crc_ = UpdateCrc32(crc_, bytes); }

  std::unique_ptr<ByteSource> data_;
  std::string name_;
  uint64_t expected_size_;
  uint32_t expected_crc_;
  bool check_crc_;
  uint64_t produced_ = 0;
  uint32_t crc_ = 0;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<EntryReader> MakeCheckedReader(std::unique_ptr<ByteSource> data,
                                               const ZipEntry& entry) {
  return std::make_unique<CheckedReader>(std::move(data), entry);
}

}  // namespace unzip
