#pragma once
// What the codec micro-benchmarks share: the data they compress, CPU time
// of the best of a few rounds, and our decoders driven as the reader does.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codecs/shared/stream_decoder.h"

namespace bench {

using Bytes = std::vector<uint8_t>;
constexpr size_t kPiece = 64 * 1024;

// Update-like data: text lines and a binary part with repeats.
inline Bytes MakeData(size_t size, bool text) {
  static const char* const kWords[] = {"mise ",   "à ",        "jour ",  "du ",
                                       "Nimbal ", "fichier\n", "0x1f ",  "config",
                                       "=",       "true\n",    "<item>", "</item>\n"};
  Bytes data;
  data.reserve(size);
  std::mt19937 random(text ? 1 : 7);
  while (data.size() < size) {
    uint32_t r = static_cast<uint32_t>(random());
    if (text) {
      const char* word = kWords[r % 12];
      data.insert(data.end(), word, word + std::strlen(word));
    } else if (r % 4 == 0 && data.size() > 4096) {
      size_t from = data.size() - 1 - (r >> 8) % 4096;
      for (size_t i = 0; i < 8 + r % 64; ++i) data.push_back(data[from + i]);
    } else {
      data.push_back(static_cast<uint8_t>(r >> 24));
    }
  }
  data.resize(size);
  return data;
}

inline void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "codec bench: %s\n", what);
  std::exit(1);
}

// CPU time, not wall time: the machine is shared, and a busy neighbour
// stretches wall time by whole time slices.
inline double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double Seconds(const std::function<size_t()>& run, int rounds, size_t expected) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    double start = CpuSeconds();
    size_t produced = run();
    double spent = CpuSeconds() - start;
    if (produced != expected) {
      std::fprintf(stderr, "wrong size: %zu, not %zu\n", produced, expected);
      std::exit(1);
    }
    best = std::min(best, spent);
  }
  return best;
}

inline size_t RunOurs(unzip::codecs::StreamDecoder& decoder, const Bytes& stream) {
  Bytes out(kPiece);
  size_t consumed = 0, produced = 0;
  for (;;) {
    size_t n = std::min(kPiece, stream.size() - consumed);
    auto step = decoder.Decode({stream.data() + consumed, n}, out, consumed + n == stream.size());
    if (!step) return 0;
    consumed += step->consumed;
    produced += step->produced;
    if (step->ended) return produced;
    if (step->consumed == 0 && step->produced == 0 && consumed == stream.size()) return 0;
  }
}

struct Arguments {
  int rounds = 3;
  size_t megabytes = 16;
};

// --rounds N and --megabytes M, in any order.
inline Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--rounds") arguments.rounds = std::atoi(argv[i + 1]);
    if (name == "--megabytes") arguments.megabytes = std::strtoul(argv[i + 1], nullptr, 10);
  }
  return arguments;
}

}  // namespace bench
