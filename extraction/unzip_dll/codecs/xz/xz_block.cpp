/*
 * Decodes one block through a fixed-size stage buffer. Start resets the counters and builds the
 * filter chain; Pump then loops: deliver finished bytes, compact the stage, decode more LZMA2
 * behind what is left, run the filters. Offsets into the stage stay ordered: delivered_ is at most
 * the last filter's mark, each mark is at most the one before it, and none exceeds staged_.
 */
#include "codecs/xz/xz_block.h"

#include <algorithm>
#include <cstring>

#include "codecs/lzma/lzma_decoder.h"
#include "codecs/shared/stream_decoder.h"
#include "support/little_endian.h"

namespace unzip::codecs {
namespace {

constexpr uint64_t kFilterDelta = 0x03;
constexpr uint64_t kFilterX86 = 0x04;
constexpr uint64_t kFilterLzma2 = 0x21;
constexpr size_t kStageSize = 64 * 1024;

Result<std::unique_ptr<XzFilter>> MakeFilter(const XzFilterSpec& spec) {
  const auto& p = spec.properties;
  if (spec.id == kFilterDelta) {
    if (p.size() != 1) return DamagedStream("filtre delta invalide");
    // The property byte holds the distance less one: 0 means 1 and 255 means 256.
    return MakeDeltaFilter(p[0] + 1u);
  }
  if (spec.id == kFilterX86) {
    if (p.size() == 0) return MakeX86Filter(0);
    if (p.size() != 4) return DamagedStream("filtre x86 invalide");
    return MakeX86Filter(LoadLittle32(p.data()));
  }
  if (spec.id == kFilterLzma2) return DamagedStream("LZMA2 avant la fin de la chaîne xz");
  return Error{ErrorKind::kUnsupported, "filtre xz " + std::to_string(spec.id)};
}

}  // namespace

Status XzBlock::Start(const XzBlockHeader& header, uint8_t check_type) {
  check_.Start(check_type);
  declared_compressed_ = header.compressed_size;
  declared_uncompressed_ = header.uncompressed_size;
  compressed_ = uncompressed_ = 0;
  staged_ = delivered_ = 0;
  lzma2_ended_ = false;
  if (Status filters = StartFilters(header); !filters) return filters;
  return StartLzma2(header.filters.back(), header);
}

Status XzBlock::StartFilters(const XzBlockHeader& header) {
  filters_.clear();
  // Walks the header's list backwards, leaving out its last entry, which StartLzma2 handles. With
  // delta, x86, LZMA2 in the header, filters_ becomes x86, delta. The list must not be empty;
  // ParseXzBlockHeader puts at least one filter in it.
  for (size_t i = header.filters.size() - 1; i-- > 0;) {
    auto filter = MakeFilter(header.filters[i]);
    if (!filter) return filter.error();
    filters_.push_back(std::move(*filter));
  }
  undone_.assign(filters_.size(), 0);
  if (stage_.empty()) stage_.resize(kStageSize);
  return Status::Ok();
}

Status XzBlock::StartLzma2(const XzFilterSpec& lzma2, const XzBlockHeader& header) {
  if (lzma2.id != kFilterLzma2) {
    return Error{ErrorKind::kUnsupported, "filtre xz final " + std::to_string(lzma2.id)};
  }
  if (lzma2.properties.size() != 1) return DamagedStream("propriétés LZMA2 invalides");
  auto dictionary = Lzma2DictionarySize(lzma2.properties[0]);
  if (!dictionary) return dictionary.error();
  if (Status fits = CheckDictionarySize(*dictionary, "xz"); !fits) return fits;
  // A dictionary larger than the block is never filled.
  uint64_t needed = std::min(*dictionary, header.uncompressed_size.value_or(*dictionary));
  // A decoder kept from an earlier block is reused when its dictionary is big enough. A 8 MiB
  // dictionary for a block declared as 100 KiB asks for only 100 KiB.
  if (!lzma2_ || lzma2_->dictionary_size() < needed) lzma2_ = Lzma2Decoder::Make(needed);
  lzma2_->Restart();
  return Status::Ok();
}

Result<bool> XzBlock::Pump(std::span<const uint8_t> in, std::span<uint8_t> out, bool input_ended,
                           DecodeStep& step) {
  for (;;) {
    step.produced += Deliver(out.subspan(step.produced));
    if (Status sizes = CheckSizes(); !sizes) return sizes.error();
    size_t final_end = filters_.empty() ? staged_ : undone_.back();
    // Tested before the room in out, so a block whose last byte exactly fills the output still
    // reports its end.
    if (lzma2_ended_ && delivered_ == staged_) return true;
    // Past this line everything final has been delivered and LZMA2 has not ended: once it has, the
    // filters finish the whole stage, and one of the two returns above is taken.
    if (step.produced == out.size() || delivered_ < final_end) return false;
    Compact();
    auto rest = in.subspan(step.consumed);
    auto decoded = lzma2_->Decode(rest, std::span(stage_).subspan(staged_), input_ended);
    if (!decoded) return decoded.error();
    step.consumed += decoded->consumed;
    compressed_ += decoded->consumed;
    staged_ += decoded->produced;
    lzma2_ended_ = decoded->ended;
    RunFilters();
    // Nothing moved, so another round would spin; the caller has to bring more input.
    if (decoded->consumed == 0 && decoded->produced == 0 && !decoded->ended) return false;
  }
}

size_t XzBlock::Deliver(std::span<uint8_t> out) {
  size_t final_end = filters_.empty() ? staged_ : undone_.back();
  size_t n = std::min(out.size(), final_end - delivered_);
  std::memcpy(out.data(), stage_.data() + delivered_, n);
  check_.Update(out.first(n));
  delivered_ += n;
  uncompressed_ += n;
  return n;
}

// Drops the delivered bytes and moves the rest to the front, making room for Decode. The marks can
// be lowered without underflow because none lies below delivered_.
void XzBlock::Compact() {
  std::memmove(stage_.data(), stage_.data() + delivered_, staged_ - delivered_);
  staged_ -= delivered_;
  for (size_t& undone : undone_) undone -= delivered_;
  delivered_ = 0;
}

void XzBlock::RunFilters() {
  size_t end = staged_;
  bool last = lzma2_ended_;
  for (size_t i = 0; i < filters_.size(); ++i) {
    // A filter sees only bytes the one before it has finished, starting where it stopped itself.
    // If x86 holds back the last 4 of 100 staged bytes, delta gets bytes up to 96.
    std::span<uint8_t> open(stage_.data() + undone_[i], end - undone_[i]);
    undone_[i] += filters_[i]->Undo(open, last);
    // The next filter may treat its data as the end only if this one has finished the whole stage.
    last = last && undone_[i] == staged_;
    end = undone_[i];
  }
}

// A declared size may not be exceeded at any moment, and must be met exactly once LZMA2 has ended
// and the stage is empty. Sizes the header leaves out are not checked.
Status XzBlock::CheckSizes() const {
  bool too_long = (declared_compressed_ && compressed_ > *declared_compressed_) ||
                  (declared_uncompressed_ && uncompressed_ > *declared_uncompressed_);
  bool ended_short = lzma2_ended_ && delivered_ == staged_ &&
                     ((declared_compressed_ && compressed_ != *declared_compressed_) ||
                      (declared_uncompressed_ && uncompressed_ != *declared_uncompressed_));
  if (too_long || ended_short) return DamagedStream("taille de bloc xz fausse");
  return Status::Ok();
}

}  // namespace unzip::codecs
