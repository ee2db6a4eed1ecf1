// Decoding speed of our PPMd decoder (method 98) against 7-Zip's on the
// same ZIP entries: no library decodes PPMd variant I, so 7z itself is the
// reference, `7z t -mmt=1` on the archive, its CPU time as a child process
// (start-up and CRC-32 included). Ours is fed and drained in 64 KiB pieces
// as the reader does; best CPU time of a few rounds for both.
// Prints a Markdown table.
//   ppmd_bench [--rounds N] [--megabytes M]
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec_bench_data.h"
#include "codecs/ppmd/ppmd8_decoder.h"
#include "support/little_endian.h"

namespace {

using bench::Bytes;
using bench::Require;

struct Entry {
  uint16_t header = 0;
  Bytes stream;  // after the header
};

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le(const Bytes& bytes, size_t at, int size) {
  return static_cast<uint32_t>(
      unzip::LoadLittle(std::span(bytes).subspan(at, static_cast<size_t>(size))));
}

// The only entry of a ZIP that 7z wrote, through its local header.
Entry OnlyEntry(const Bytes& zip) {
  Require(zip.size() > 30 && Le(zip, 0, 4) == 0x04034B50, "not a ZIP file");
  Require(Le(zip, 8, 2) == 98, "7z did not write PPMd");
  size_t start = 30 + Le(zip, 26, 2) + Le(zip, 28, 2);
  size_t packed = Le(zip, 18, 4);
  Entry entry;
  entry.header = static_cast<uint16_t>(Le(zip, start, 2));
  entry.stream.assign(zip.begin() + static_cast<ptrdiff_t>(start + 2),
                      zip.begin() + static_cast<ptrdiff_t>(start + packed));
  return entry;
}

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double SevenZipSeconds(const std::string& archive, int rounds) {
  double best = 1e9;
  const std::string command = "7z t -mmt=1 " + archive + " > /dev/null";
  for (int i = 0; i < rounds; ++i) {
    double start = ChildCpuSeconds();
    Require(std::system(command.c_str()) == 0, "7z t failed");
    best = std::min(best, ChildCpuSeconds() - start);
  }
  return best;
}

struct Row {
  const char* data;
  std::string parameters;
  size_t size;
  size_t packed;
  double ours;
  double reference;
};

Row Measure(const Bytes& data, const char* kind, const std::string& parameters, int rounds,
            const std::filesystem::path& folder) {
  const auto source = folder / "data";
  const auto archive = folder / "data.zip";
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  std::filesystem::remove(archive);
  const std::string command = "7z a -tzip -mm=PPMd:" + parameters + " " + archive.string() + " " +
                              source.string() + " > /dev/null";
  Require(std::system(command.c_str()) == 0, "7z a failed");
  Entry entry = OnlyEntry(ReadFile(archive));
  auto options = unzip::codecs::ParsePpmdHeader(entry.header, data.size());
  Require(options.ok(), "bad PPMd header");
  double ours = bench::Seconds(
      [&] {
        return bench::RunOurs(*unzip::codecs::MakePpmd8Decoder(*options).value(), entry.stream);
      },
      rounds, data.size());
  return {kind,        parameters,
          data.size(), entry.stream.size(),
          ours,        SevenZipSeconds(archive.string(), rounds)};
}

}  // namespace

int main(int argc, char** argv) {
  const auto [rounds, megabytes] = bench::ParseArguments(argc, argv);
  const auto folder =
      std::filesystem::temp_directory_path() / ("ppmd_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::vector<Row> rows;
  for (bool text : {true, false}) {
    Bytes data = bench::MakeData(megabytes << 20, text);
    // 7-Zip's defaults at -mx=5 and -mx=9.
    for (const char* parameters : {"o=8:mem=16m", "o=16:mem=192m:a=1"}) {
      rows.push_back(Measure(data, text ? "text" : "binary", parameters, rounds, folder));
    }
  }
  std::filesystem::remove_all(folder);
  std::printf("| data | parameters | MiB | ratio | ours s | ours MB/s | 7z t s | ours / 7z |\n");
  std::printf("| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |\n");
  for (const Row& row : rows) {
    std::printf(
        "| %s | %s | %zu | %.2f | %.3f | %.0f | %.3f | %.2fx |\n", row.data, row.parameters.c_str(),
        row.size >> 20, static_cast<double>(row.size) / static_cast<double>(row.packed), row.ours,
        static_cast<double>(row.size) / row.ours / 1e6, row.reference, row.ours / row.reference);
  }
  return 0;
}
