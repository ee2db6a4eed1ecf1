#include "codecs/bzip2/bzip2_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "codecs/bzip2/bzip2_block.h"
#include "codecs/bzip2/bzip2_crc.h"
#include "codecs/bzip2/bzip2_transform.h"
#include "codecs/shared/msb_bit_reader.h"
#include "codecs/shared/raw_buffer.h"

namespace unzip::codecs {
namespace {

constexpr uint64_t kBlockMagic = 0x314159265359;
constexpr uint64_t kEndMagic = 0x177245385090;
constexpr uint32_t kBlockUnit = 100000;
// A legal block's coded form fits in 20 bits a symbol plus its tables.
constexpr size_t kCodedBytesPerUnit = kBlockUnit * 20 / 8;
constexpr size_t kCodedSlack = 64 * 1024;

class Bzip2Decoder final : public StreamDecoder {
 public:
  Result<DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                            bool input_ended) override {
    DecodeStep step;
    step.consumed = Gather(in);
    bool ended = input_ended && step.consumed == in.size();
    for (;;) {
      switch (state_) {
        case State::kStreamHeader: {
          auto read = ReadStreamHeader();
          if (!read) return read.error();
          if (!*read) return step;
          break;
        }
        case State::kBlockStart: {
          auto read = ReadNextBlock(ended);
          if (!read) return read.error();
          if (!*read) return step;
          break;
        }
        case State::kBlockOutput: {
          step.produced += Emit(out.subspan(step.produced));
          if (left_ > 0 || repeat_ > 0) return step;
          if (Status checked = FinishBlock(); !checked) return checked.error();
          break;
        }
        case State::kEnded:
          step.ended = true;
          return step;
      }
    }
  }

 private:
  enum class State { kStreamHeader, kBlockStart, kBlockOutput, kEnded };

  size_t Gather(std::span<const uint8_t> in) {
    if (input_.size() < 4) input_.Resize(4);  // room for the stream header
    Compact();
    size_t n = std::min(in.size(), input_.size() - filled_);
    if (n > 0) std::memcpy(input_.data() + filled_, in.data(), n);
    filled_ += n;
    return n;
  }

  // False while the four header bytes are not all there.
  Result<bool> ReadStreamHeader() {
    if (filled_ < 4) return false;
    if (input_[0] != 'B' || input_[1] != 'Z' || input_[2] != 'h' || input_[3] < '1' ||
        input_[3] > '9') {
      return DamagedStream("en-tête bzip2 invalide");
    }
    uint32_t units = input_[3] - '0';
    text_.Resize(size_t{units} * kBlockUnit);
    transform_.Reserve(units * kBlockUnit);
    input_.Resize(units * kCodedBytesPerUnit + kCodedSlack);
    bit_position_ = 32;
    state_ = State::kBlockStart;
    return true;
  }

  // False when more input is needed first. Reads are retried only once the
  // input has doubled, so a long block is not parsed over and over.
  Result<bool> ReadNextBlock(bool ended) {
    if (!ended && filled_ < retry_at_) return false;
    MsbBitReader bits({input_.data(), filled_}, bit_position_);
    auto read = ReadBlockOrEnd(bits);
    if (bits.overran()) {
      size_t start = bit_position_ / 8;
      if (!ended && start == 0 && filled_ == input_.size())
        return DamagedStream("bloc bzip2 trop long");
      retry_at_ = std::min(start + (filled_ - start) * 2, input_.size());
      return false;  // at the input's end this reports the truncation
    }
    if (!read) return read.error();
    Drop(bits.bit_position());
    if (!read->has_value()) {
      state_ = State::kEnded;
      return true;
    }
    block_crc_ = read->value().crc;
    StartOutput(read->value().block);
    return true;
  }

  struct BlockStart {
    uint32_t crc;
    Bzip2Block block;
  };

  // The next block, or nothing at the end record. Changes no state: the
  // read counts only once the caller knows the input held all of it.
  Result<std::optional<BlockStart>> ReadBlockOrEnd(MsbBitReader& bits) {
    uint64_t magic = uint64_t{bits.Read(24)} << 24;
    magic |= bits.Read(24);
    uint32_t crc = bits.Read(32);
    if (magic == kEndMagic) {
      if (crc != stream_crc_) return DamagedStream("CRC de flux bzip2 faux");
      return std::optional<BlockStart>();
    }
    if (magic != kBlockMagic) return DamagedStream("bloc bzip2 sans signature");
    auto block = ReadBzip2Block(bits, text_.span());
    if (!block) return block.error();
    return std::optional<BlockStart>(BlockStart{crc, *block});
  }

  void Drop(size_t bit_position) {
    bit_position_ = bit_position;
    retry_at_ = 0;
  }

  // Moves the unread input to the front once half the buffer is read, or
  // when a block is awaited in a full buffer: moving it after every block
  // cost more than decoding a stream of small blocks.
  void Compact() {
    size_t start = bit_position_ / 8;
    if (start == 0 || (start < input_.size() / 2 && filled_ < input_.size())) return;
    std::memmove(input_.data(), input_.data() + start, filled_ - start);
    filled_ -= start;
    bit_position_ %= 8;
    retry_at_ -= std::min(retry_at_, start);
  }

  void StartOutput(const Bzip2Block& block) {
    std::span<uint8_t> text = text_.span().first(block.size);
    transform_.Undo(text, block.counts, block.origin);
    next_ = 0;
    left_ = block.size;
    same_ = 0;
    repeat_ = 0;
    crc_ = 0xffffffff;
    state_ = State::kBlockOutput;
  }

  // Undoes the first run-length stage: four equal bytes are followed by a
  // count of further copies.
  size_t Emit(std::span<uint8_t> out) {
    const uint8_t* text = text_.data() + next_;
    uint32_t read = 0;
    uint8_t* to = out.data();
    size_t n = 0;
    int same = same_;
    uint8_t last = last_;
    while (n < out.size()) {
      if (repeat_ > 0) {
        size_t copies = std::min<size_t>(repeat_, out.size() - n);
        std::memset(to + n, last, copies);
        n += copies;
        repeat_ -= static_cast<uint32_t>(copies);
        continue;
      }
      if (same < 4 && left_ - read >= 8 && out.size() - n >= 8 &&
          CopyUnrepeated(text + read, to + n, last)) {
        read += 8;
        n += 8;
        same = 1;
        continue;
      }
      if (read == left_) break;
      uint8_t byte = text[read++];
      if (same == 4) {
        repeat_ = byte;
        same = 0;
        continue;
      }
      same = byte == last ? same + 1 : 1;
      last = byte;
      to[n++] = byte;
    }
    next_ += read;
    left_ -= read;
    same_ = same;
    last_ = last;
    crc_ = UpdateBzip2Crc(crc_, out.first(n));
    return n;
  }

  // Copies eight bytes when none equals the one before it (the first, the
  // byte last written): no run can start among them, and `last` becomes
  // the eighth.
  static bool CopyUnrepeated(const uint8_t* from, uint8_t* to, uint8_t& last) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t kOnes = 0x0101010101010101u;
    uint64_t bytes;
    std::memcpy(&bytes, from, 8);
    uint64_t differences = bytes ^ (bytes << 8 | last);
    if (((differences - kOnes) & ~differences & (kOnes << 7)) != 0) return false;
    std::memcpy(to, &bytes, 8);
    last = static_cast<uint8_t>(bytes >> 56);
    return true;
  }

  Status FinishBlock() {
    if (~crc_ != block_crc_) return DamagedStream("CRC de bloc bzip2 faux");
    stream_crc_ = CombineBzip2Crc(stream_crc_, block_crc_);
    state_ = State::kBlockStart;
    return Status::Ok();
  }

  State state_ = State::kStreamHeader;
  RawBuffer<uint8_t> input_;
  size_t filled_ = 0;
  size_t bit_position_ = 0;  // of the first unread bit, from the buffer's start
  size_t retry_at_ = 0;
  RawBuffer<uint8_t> text_;  // a block's last column, then its text
  Bzip2Transform transform_;
  // Where the block's output stands: the next byte of its text, what is
  // left of it, the pending copies of a run and the bytes seen alike.
  uint32_t next_ = 0, left_ = 0, repeat_ = 0;
  int same_ = 0;
  uint8_t last_ = 0;
  uint32_t crc_ = 0, block_crc_ = 0, stream_crc_ = 0;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeBzip2Decoder() { return std::make_unique<Bzip2Decoder>(); }

}  // namespace unzip::codecs
