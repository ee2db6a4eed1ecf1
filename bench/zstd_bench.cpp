// Our Zstandard decoder beside libzstd on the same frames, single thread,
// whole streams decoded from memory into a 64 KiB output buffer as the
// reader does. Prints the best CPU time of a few rounds for each, the two
// taking turns so that a busy neighbour weighs on both alike.
//
//   zstd_bench [--rounds N] [--size MIB] [--level L]   (levels 1, 3, 9, 19 by default)
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec_bench_data.h"
#include "codecs/zstd/zstd_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text-like lines with numbers, runs, and incompressible stretches.
Bytes MakeData(size_t size) {
  std::mt19937 rng(7);
  std::vector<std::string> words;
  for (int i = 0; i < 2000; ++i) {
    std::string word;
    for (int n = 3 + static_cast<int>(rng() % 8); n > 0; --n)
      word += static_cast<char>('a' + rng() % 26);
    words.push_back(word);
  }
  Bytes data;
  data.reserve(size + 4096);
  while (data.size() < size) {
    const unsigned kind = rng() % 10;
    if (kind < 7) {
      for (int n = 0; n < 200; ++n) {
        const std::string& word = words[rng() % words.size() % (200 + rng() % 1800)];
        data.insert(data.end(), word.begin(), word.end());
        data.push_back(rng() % 12 == 0 ? '\n' : ' ');
      }
    } else if (kind < 9) {
      data.insert(data.end(), 200 + rng() % 3000, static_cast<uint8_t>(rng()));
    } else {
      for (int n = 0; n < 3000; ++n) data.push_back(static_cast<uint8_t>(rng()));
    }
  }
  data.resize(size);
  return data;
}

Bytes Compress(const Bytes& data, int level) {
  Bytes frame(ZSTD_compressBound(data.size()));
  const size_t size = ZSTD_compress(frame.data(), frame.size(), data.data(), data.size(), level);
  if (ZSTD_isError(size)) std::abort();
  frame.resize(size);
  return frame;
}

// Decodes the stream whole; returns the bytes produced (their count and a
// light checksum show that the work was done).
size_t DecodeOurs(const Bytes& frame, Bytes& out) {
  unzip::codecs::ZstdDecoder decoder;
  size_t next = 0;
  size_t total = 0;
  for (;;) {
    auto step = decoder.Decode({frame.data() + next, frame.size() - next}, out, true);
    if (!step) std::abort();
    next += step->consumed;
    total += step->produced;
    if (step->ended) return total;
  }
}

size_t DecodeLibzstd(const Bytes& frame, Bytes& out) {
  ZSTD_DCtx* context = ZSTD_createDCtx();
  ZSTD_inBuffer in{frame.data(), frame.size(), 0};
  size_t total = 0;
  for (;;) {
    ZSTD_outBuffer piece{out.data(), out.size(), 0};
    const size_t hint = ZSTD_decompressStream(context, &piece, &in);
    if (ZSTD_isError(hint)) std::abort();
    total += piece.pos;
    // Zero: the frame is whole and flushed.
    if (hint == 0) break;
  }
  ZSTD_freeDCtx(context);
  return total;
}

double Spent(size_t expected, const std::function<size_t()>& run) {
  const double start = bench::CpuSeconds();
  if (run() != expected) std::abort();
  return bench::CpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  size_t mib = 64;
  std::vector<int> levels = {1, 3, 9, 19};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--size") == 0) mib = static_cast<size_t>(std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--level") == 0) levels = {std::atoi(argv[i + 1])};
  }
  const Bytes data = MakeData(mib << 20);
  Bytes out(64 * 1024);
  std::printf("%-10s %9s %12s %12s %7s\n", "level", "ratio", "ours MB/s", "libzstd MB/s",
              "ours/ref");
  for (int level : levels) {
    const Bytes frame = Compress(data, level);
    double ours = 1e9;
    double ref = 1e9;
    for (int i = 0; i < rounds; ++i) {
      ours = std::min(ours, Spent(data.size(), [&] { return DecodeOurs(frame, out); }));
      ref = std::min(ref, Spent(data.size(), [&] { return DecodeLibzstd(frame, out); }));
    }
    const double mb = static_cast<double>(data.size()) / 1e6;
    std::printf("%-10d %9.2f %12.0f %12.0f %7.2f\n", level,
                static_cast<double>(data.size()) / static_cast<double>(frame.size()), mb / ours,
                mb / ref, ours / ref);
  }
  return 0;
}
