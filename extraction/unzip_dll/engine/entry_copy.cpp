#include "engine/entry_copy.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "codecs/shared/raw_buffer.h"
#include "engine/front_end.h"
#include "zip/methods/methods.h"

namespace unzip {
namespace {

constexpr std::size_t kPieceSize = 256 * 1024;

class LineEndConverter {
 public:
  std::span<const uint8_t> Convert(std::span<const uint8_t> in) {
    out_.clear();
    for (uint8_t byte : in) {
      if (byte == '\n' && previous_ != '\r') out_.push_back('\r');
      out_.push_back(byte);
      previous_ = byte;
    }
    return out_;
  }

 private:
  std::vector<uint8_t> out_;
  uint8_t previous_ = 0;
};

}  // namespace

Result<uint64_t> CopyEntry(EntryReader& reader, bool crlf, const ByteSink& sink) {
  // Not zeroed: the reader fills what is used, and most entries are small.
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kPieceSize);
  LineEndConverter converter;
  uint64_t total = 0;
  for (;;) {
    // A piece takes a few milliseconds at most: a stop is seen in time
    // whatever the size of the entry.
    if (Status stop = front_end::CheckStop(); !stop) return stop.error();
    Result<size_t> got = reader.Read(std::span(buffer.get(), kPieceSize));
    if (!got) return got.error();
    if (*got == 0) return total;
    std::span<const uint8_t> piece(buffer.get(), *got);
    if (crlf) piece = converter.Convert(piece);
    if (Status s = sink(piece); !s) return s.error();
    total += piece.size();
    front_end::CountProcessed(piece.size());
  }
}

Result<bool> CopyWholeEntry(EntryReader& reader, uint64_t size, const ByteSink& sink) {
  if (size == 0 || size > kInflatedWholeAtMost) return false;
  if (Status stop = front_end::CheckStop(); !stop) return stop.error();
  // In steps of powers of two, so that the next entry reuses this one's
  // pages instead of faulting in new ones.
  auto bytes = static_cast<std::size_t>(size);
  codecs::RawBuffer<uint8_t> buffer(std::bit_ceil(std::max(bytes, kPieceSize)));
  Result<bool> whole = reader.ReadWhole(buffer.span().first(bytes));
  if (!whole || !*whole) return whole;
  for (std::span<const uint8_t> left = buffer.span().first(bytes); !left.empty();) {
    std::span<const uint8_t> piece = left.first(std::min(kPieceSize, left.size()));
    if (Status s = sink(piece); !s) return s.error();
    front_end::CountProcessed(piece.size());
    left = left.subspan(piece.size());
    if (Status stop = front_end::CheckStop(); !stop && !left.empty()) return stop.error();
  }
  return true;
}

Result<std::vector<uint8_t>> ReadSmallEntry(EntryReader& reader, std::size_t limit) {
  std::vector<uint8_t> data;
  Result<uint64_t> copied = CopyEntry(reader, false, [&](std::span<const uint8_t> piece) -> Status {
    if (data.size() + piece.size() > limit)
      return Error{ErrorKind::kFormat, "Cible de lien trop longue"};
    data.insert(data.end(), piece.begin(), piece.end());
    return Status::Ok();
  });
  if (!copied) return copied.error();
  return data;
}

}  // namespace unzip
