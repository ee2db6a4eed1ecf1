// Streaming inflate of raw deflate data with zlib, in bounded memory.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "methods.h"

namespace unzip {
namespace {

// Pulls compressed bytes in blocks of up to 64 KiB and inflates them into the caller's buffer.
// zlib is set up by the first Read and not by the constructor, so ReadWhole can still take over an
// untouched source.
class InflateSource final : public ByteSource {
 public:
  InflateSource(std::unique_ptr<ByteSource> compressed, std::string name)
      : compressed_(std::move(compressed)), name_(std::move(name)), input_(kInputSize) {}
  ~InflateSource() override {
    // inflateEnd pairs with a successful inflateInit2, so a source that was never streamed skips
    // it.
    if (started_) inflateEnd(&stream_);
  }

  Result<size_t> Read(std::span<uint8_t> out) override {
    if (!started_) {
      if (Status begun = Begin(); !begun) return begun.error();
    }
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(std::min<size_t>(out.size(), UINT_MAX));
    while (!ended_ && stream_.avail_out > 0) {
      // Refills only when zlib has used up the block, because Fill overwrites the buffer that
      // next_in points into. Once the input has ended, inflate is still called, to give out what
      // it holds back or to show that the stream is cut short.
      if (stream_.avail_in == 0 && !input_ended_) {
        if (Status filled = Fill(); !filled) return filled.error();
      }
      uInt before = stream_.avail_out;
      int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        // Later calls skip the loop and give 0 bytes, even if compressed input is left over.
        ended_ = true;
      } else if (status == Z_BUF_ERROR && input_ended_ && stream_.avail_in == 0) {
        // Z_BUF_ERROR by itself only says that no progress was possible; it means a truncated
        // stream once the source has ended and no input is left.
        return Error{ErrorKind::kFormat, "Données compressées tronquées : " + name_};
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        return Failure(status);
      }
      // Hand over what we have rather than wait for a full buffer.
      if (stream_.avail_out != before && stream_.avail_in == 0 && !ended_) break;
    }
    return out.size() - stream_.avail_out;
  }

  Status Finish() override { return compressed_->Finish(); }

  // Refused after the first Read, when part of the input is already consumed. On true, ended_
  // makes a later Read return 0; on false nothing was read, and the caller can still stream.
  Result<bool> ReadWhole(std::span<uint8_t> out) override {
    if (started_ || ended_) return false;
    Result<bool> whole = InflateMapped(*compressed_, out, name_);
    if (whole && *whole) ended_ = true;
    return whole;
  }

 private:
  static constexpr size_t kInputSize = 64 * 1024;

  Status Begin() {
    // Negative window bits: raw deflate, no zlib header or trailer.
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
      return Error{ErrorKind::kInternal, "Mémoire insuffisante pour décompresser"};
    }
    started_ = true;
    return Status::Ok();
  }

  Status Fill() {
    auto got = compressed_->Read(input_);
    if (!got) return got.error();
    // Only a read of 0 bytes marks the end; a short block is normal.
    input_ended_ = *got == 0;
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(*got);
    return Status::Ok();
  }

  // Running out of memory says nothing about the data, so it is kept apart from the format error
  // that names the entry.
  Error Failure(int status) const {
    if (status == Z_MEM_ERROR) {
      return Error{ErrorKind::kInternal, "Mémoire insuffisante pour décompresser"};
    }
    return Error{ErrorKind::kFormat, "Données compressées invalides : " + name_};
  }

  std::unique_ptr<ByteSource> compressed_;
  std::string name_;
  std::vector<uint8_t> input_;
  // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own
  // allocator.
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
  bool input_ended_ = false;
};

}  // namespace

// Tries the whole-entry inflater first. It takes the source by reference, so that when it returns
// null the same source can be moved into the streaming one.
std::unique_ptr<ByteSource> MakeInflater(std::unique_ptr<ByteSource> compressed,
                                         const ZipEntry& entry) {
  if (auto whole = MakeWholeInflater(compressed, entry)) return whole;
  return std::make_unique<InflateSource>(std::move(compressed), entry.name);
}

}  // namespace unzip
