// Every way an entry's bytes are decoded, picked by the first input byte:
// stored, deflate inflated whole or streamed, the traditional cipher and
// WinZip AES (then stored or deflate). Then come the header fields the
// decoders trust (flags, CRC-32, sizes, AES strength) and the data.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "environment/input_file.h"
#include "fuzz/fuzz_support.h"
#include "zip/methods/decryption.h"
#include "zip/methods/entry_reader.h"
#include "zip/methods/methods.h"
#include "zip/zip_records.h"

namespace {

using unzip::fuzz::Check;
using unzip::fuzz::FuzzedBytes;

enum class Path : uint8_t { kStored, kWholeInflate, kStreamInflate, kTraditional, kAes, kCount };

// Above the whole-entry limit, deflate goes through zlib's streaming path.
constexpr uint64_t kStreamedSize = 9u << 20;
// Bounds what a fuzzed size may make us allocate and read: larger sizes
// take no other path, only more time.
constexpr uint64_t kMaxOutput = 1u << 20;

unzip::ZipEntry EntryFrom(FuzzedBytes& in, Path path) {
  unzip::ZipEntry entry;
  entry.name = "fuzz";
  entry.flags = in.U16();
  entry.crc32 = in.U32();
  entry.uncompressed_size = std::min<uint64_t>(in.U32(), kMaxOutput);
  entry.dos_time = in.U16();
  bool deflate =
      path == Path::kWholeInflate || path == Path::kStreamInflate || (entry.flags & 0x8000) != 0;
  entry.method = deflate ? unzip::zip::kMethodDeflate : unzip::zip::kMethodStored;
  if (path == Path::kTraditional) entry.encryption = unzip::Encryption::kTraditional;
  if (path == Path::kAes) {
    entry.encryption = unzip::Encryption::kAes;
    entry.aes_strength = in.Byte() % 4;
    entry.aes_version = 1 + in.Byte() % 2;
  }
  return entry;
}

void Drain(unzip::EntryReader& reader, const unzip::ZipEntry& entry, size_t piece) {
  std::vector<uint8_t> buffer(piece);
  uint64_t total = 0;
  for (;;) {
    auto got = reader.Read(buffer);
    if (!got || *got == 0) return;
    total += *got;
    Check(total <= entry.uncompressed_size, "reader gave more than the declared size");
  }
}

std::unique_ptr<unzip::ByteSource> Decompress(std::unique_ptr<unzip::ByteSource> compressed,
                                              const unzip::ZipEntry& entry) {
  if (entry.method == unzip::zip::kMethodStored) return compressed;
  return unzip::MakeInflater(std::move(compressed), entry);
}

// The ciphers read the archive file itself.
std::unique_ptr<unzip::ByteSource> Decrypt(std::span<const uint8_t> data, unzip::ZipEntry& entry) {
  static const auto path = unzip::fuzz::ScratchRoot() / "entry.bin";
  unzip::fuzz::WriteBytes(path, data);
  auto file = unzip::InputFile::Open(path);
  Check(file.ok(), "cannot open the scratch file");
  entry.data_offset = 0;
  entry.compressed_size = data.size();
  auto source = unzip::OpenDecryption(std::move(*file), entry, "fuzz");
  return source ? std::move(*source) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedBytes in(data, size);
  auto path = static_cast<Path>(in.Byte() % static_cast<uint8_t>(Path::kCount));
  size_t piece = 1 + in.U16();
  unzip::ZipEntry entry = EntryFrom(in, path);
  auto rest = in.Rest();
  entry.compressed_size = path == Path::kStreamInflate ? kStreamedSize : rest.size();

  std::unique_ptr<unzip::ByteSource> compressed;
  if (entry.encrypted()) {
    compressed = Decrypt(rest, entry);
    if (!compressed) return 0;
  } else {
    compressed = unzip::fuzz::MakeMemorySource(rest, piece);
  }
  auto reader = unzip::MakeCheckedReader(Decompress(std::move(compressed), entry), entry);
  Drain(*reader, entry, piece);
  return 0;
}
