// The loop that feeds our decoders: pieces of any size on both sides, the
// stream's end, damage, early end and refusals, each named by its entry.
#include "zip/methods/decoder_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace unzip {
namespace {

// Test decoder: each input byte n in 1..9 yields n letters 'a'; 0 ends the
// stream; 'X' is damage and 'R' a refusal.
class CountDecoder final : public codecs::StreamDecoder {
 public:
  Result<codecs::DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                    bool) override {
    codecs::DecodeStep step;
    while (step.produced < out.size()) {
      if (owed_ > 0) {
        out[step.produced++] = 'a';
        --owed_;
        continue;
      }
      if (step.consumed == in.size()) break;
      uint8_t byte = in[step.consumed++];
      if (byte == 0) {
        step.ended = true;
        break;
      }
      if (byte == 'X') return Error{ErrorKind::kFormat, "bad byte"};
      if (byte == 'R') return Error{ErrorKind::kUnsupported, "Refusé (taille 300 Mio)"};
      owed_ = byte;
    }
    return step;
  }

 private:
  int owed_ = 0;
};

// Hands out its bytes `piece` at a time.
class PieceSource final : public ByteSource {
 public:
  PieceSource(std::string bytes, size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  Result<size_t> Read(std::span<uint8_t> out) override {
    size_t n = std::min({out.size(), piece_, bytes_.size() - next_});
    std::copy_n(bytes_.data() + next_, n, out.data());
    next_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t piece_;
  size_t next_ = 0;
};

struct Outcome {
  std::string data;
  std::string error;  // empty when the stream ended cleanly
  std::string detail;
};

Outcome Decode(const std::string& input, size_t in_piece, size_t out_piece) {
  auto source = MakeDecoderSource(std::make_unique<PieceSource>(input, in_piece),
                                  std::make_unique<CountDecoder>(), "a/b.txt");
  Outcome outcome;
  std::string buffer(out_piece, '\0');
  for (;;) {
    auto got = source->Read({reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()});
    if (!got) {
      outcome.error = got.error().message;
      outcome.detail = got.error().detail;
      return outcome;
    }
    if (*got == 0) return outcome;
    outcome.data.append(buffer, 0, *got);
  }
}

TEST(DecoderSourceTest, DecodesWhateverThePieceSizes) {
  const std::string input("\3\7\1\0ignored", 11);
  for (size_t in_piece : {1, 2, 5, 4096}) {
    for (size_t out_piece : {1, 3, 4096}) {
      Outcome outcome = Decode(input, in_piece, out_piece);
      EXPECT_EQ(outcome.error, "") << in_piece << "/" << out_piece;
      EXPECT_EQ(outcome.data, std::string(11, 'a')) << in_piece << "/" << out_piece;
    }
  }
}

TEST(DecoderSourceTest, FailuresNameTheEntry) {
  struct Case {
    std::string input;
    std::string error;
    std::string detail;  // the decoder's reason, where it is not in the message
  } cases[] = {
      {"\2\2", "Données compressées tronquées : a/b.txt", ""},
      {"", "Données compressées tronquées : a/b.txt", ""},
      {"\2X", "Données compressées invalides : a/b.txt", "bad byte"},
      {"R", "Refusé (taille 300 Mio) : a/b.txt", ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Decode(c.input, 1, 7);
    EXPECT_EQ(outcome.error, c.error) << c.input;
    EXPECT_EQ(outcome.detail, c.detail) << c.input;
  }
}

}  // namespace
}  // namespace unzip
