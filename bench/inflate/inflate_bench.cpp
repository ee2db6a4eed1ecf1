// inflate_bench [--rounds N] ARCHIVE...
// Inflates every deflated entry of each archive from memory into memory,
// one thread, the inflaters taking turns round by round, and prints each
// one's best MB/s of the uncompressed bytes; then CRC-32 over 256 MiB. Every output is
// checked against the entry's CRC-32 once, so that no inflater is timed
// doing something else.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "codecs/deflate/inflate.h"
#include "codecs/shared/crc32.h"
#include "zip/zip_archive.h"

#if NIMBAL_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// One deflated entry: compressed is a view into the archive bytes that BenchArchive holds, so
// those must outlive it; size and crc describe the uncompressed data.
struct Stream {
  std::span<const uint8_t> compressed;
  size_t size;
  uint32_t crc;
};

// Inflates `in` into exactly `out`; false on any failure.
using Inflate = std::function<bool(std::span<const uint8_t> in, std::span<uint8_t> out)>;

// A stream that ends early without filling out counts as a failure, as with the other inflaters.
bool OursInflate(std::span<const uint8_t> in, std::span<uint8_t> out) {
  auto result = unzip::codecs::InflateWhole(in, out, unzip::codecs::Variant::kDeflate);
  return result.outcome == unzip::codecs::WholeInflateOutcome::kEnded &&
         result.produced == out.size();
}

bool ZlibInflate(std::span<const uint8_t> in, std::span<uint8_t> out) {
  z_stream stream{};
  // Negative window bits select raw deflate, without zlib header or trailer, as ZIP entries store
  // it; 15 stands for a 32 KiB window.
  if (inflateInit2(&stream, -15) != Z_OK) return false;
  stream.next_in = const_cast<uint8_t*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // Z_FINISH fits because all input and all output space are given at once, so one call must reach
  // the end of the stream.
  int status = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  return status == Z_STREAM_END && stream.avail_out == 0;
}

#if NIMBAL_BENCH_LIBDEFLATE
bool LibdeflateInflate(std::span<const uint8_t> in, std::span<uint8_t> out) {
  // Allocated on the first call and kept for the whole run. That call comes from CheckedOnce, so
  // the allocation is not timed. The shared object relies on calls coming from one thread.
  static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  size_t produced = 0;
  return libdeflate_deflate_decompress(decompressor, in.data(), in.size(), out.data(), out.size(),
                                       &produced) == LIBDEFLATE_SUCCESS &&
         produced == out.size();
}
#endif

struct Inflater {
  const char* name;
  Inflate inflate;
};

std::vector<Inflater> Inflaters() {
  // Ours stays first because BenchArchive uses the first result as the base of its ratios.
  std::vector<Inflater> all{{"ours", OursInflate}};
#if NIMBAL_BENCH_LIBDEFLATE
  all.push_back({"libdeflate", LibdeflateInflate});
#endif
  all.push_back({"zlib", ZlibInflate});
  return all;
}

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Opens the archive only for its list of entries; the returned spans point into file, which must
// hold the same archive's bytes. An archive that cannot be opened ends the program.
std::vector<Stream> DeflatedStreams(const std::string& path, const Bytes& file) {
  auto archive = unzip::ZipArchive::Open(path);
  if (!archive) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), archive.error().message.c_str());
    std::exit(1);
  }
  std::vector<Stream> streams;
  for (const unzip::ZipEntry& entry : archive->entries()) {
    // Memory to memory: an entry larger than the address space is left out.
    if (entry.method != 8 || entry.encrypted() || entry.uncompressed_size > SIZE_MAX) continue;
    streams.push_back({std::span(file).subspan(static_cast<size_t>(entry.data_offset),
                                               static_cast<size_t>(entry.compressed_size)),
                       static_cast<size_t>(entry.uncompressed_size), entry.crc32});
  }
  return streams;
}

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy so that it can sort. An even count gives the upper of the two middle values, index
// 2 of 4, and the list must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs untimed over all streams and stops at the first failure or checksum mismatch. The buffer
// must hold the largest stream.
bool CheckedOnce(const Inflater& inflater, const std::vector<Stream>& streams, Bytes& out) {
  for (const Stream& stream : streams) {
    std::span<uint8_t> target(out.data(), stream.size);
    if (!inflater.inflate(stream.compressed, target) ||
        unzip::codecs::Crc32(0, target) != stream.crc) {
      return false;
    }
  }
  return true;
}

void BenchArchive(const std::string& path, int rounds) {
  Bytes file = ReadFile(path);
  std::vector<Stream> streams = DeflatedStreams(path, file);
  size_t largest = 0;
  double total = 0;
  for (const Stream& stream : streams) {
    largest = std::max(largest, stream.size);
    total += static_cast<double>(stream.size);
  }
  // One buffer sized for the largest entry serves all of them, each output overwriting the one
  // before.
  Bytes out(largest);
  std::vector<Inflater> working;
  for (const Inflater& inflater : Inflaters()) {
    if (CheckedOnce(inflater, streams, out)) {
      working.push_back(inflater);
    } else {
      std::printf("%-12s %-10s FAILED\n", path.c_str(), inflater.name);
    }
  }
  // Rounds go round the inflaters in turn and each keeps its best time, so
  // that the machine's other work weighs on all of them alike.
  std::vector<double> best(working.size(), 1e300);
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < working.size(); ++i) {
      // One measurement covers all streams of the archive. The results are ignored here because
      // CheckedOnce has already verified them.
      best[i] =
          std::min(best[i], Seconds([&] {
                     for (const Stream& stream : streams) {
                       working[i].inflate(stream.compressed, std::span(out.data(), stream.size));
                     }
                   }));
    }
  }
  for (size_t i = 0; i < working.size(); ++i) {
    // The ratio divides this inflater's time by the first one's, which equals the first one's
    // speed over this one's: 1.0 s against 0.5 s prints 2.00x.
    std::printf("%-28s %-10s %5zu entries %9.1f MB %8.1f MB/s  ours/this %.2fx\n", path.c_str(),
                working[i].name, streams.size(), total / 1e6, total / best[i] / 1e6,
                best[i] / best[0]);
  }
}

void BenchCrc(int rounds) {
  Bytes data(256u << 20);
  uint32_t x = 1;
  // Fills the data with a fixed pseudo-random sequence, the same on each run; the first byte is
  // 198. Bits 16 to 23 are taken because the lowest bits of such a generator repeat after short
  // periods.
  for (auto& byte : data) byte = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  struct Crc {
    const char* name;
    std::function<uint32_t()> run;
  };
  std::vector<Crc> crcs {
    {"ours", [&] { return unzip::codecs::Crc32(0, data); }},
        {"zlib",
         [&] {
           return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
         }},
#if NIMBAL_BENCH_LIBDEFLATE
        {"libdeflate", [&] { return libdeflate_crc32(0, data.data(), data.size()); }},
#endif
  };
  double ours = 0;
  for (const Crc& crc : crcs) {
    std::vector<double> times;
    // Keeps the last checksum for printing, so that the implementations can be compared by eye;
    // nothing here checks that they agree.
    uint32_t value = 0;
    for (int round = 0; round < rounds; ++round)
      times.push_back(Seconds([&] { value = crc.run(); }));
    // The speed comes from the median round, unlike the archive figures, which use the best one.
    double rate = static_cast<double>(data.size()) / Median(times) / 1e6;
    // The first implementation sets the base for the ratios, so its own line shows 1.00x.
    if (ours == 0) ours = rate;
    std::printf("crc32 %-10s %08x %8.1f MB/s  ours/this %.2fx\n", crc.name, value, rate,
                ours / rate);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::vector<std::string> archives;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      // At least one round is kept, even for 0 or text that is no number, because Median needs a
      // value. A last "--rounds" with nothing after it is taken as an archive path.
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      archives.push_back(argv[i]);
    }
  }
  for (const std::string& archive : archives) BenchArchive(archive, rounds);
  BenchCrc(rounds);
  return 0;
}
