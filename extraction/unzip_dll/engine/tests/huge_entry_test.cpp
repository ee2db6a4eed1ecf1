// Sizes and offsets past what 32 bits hold, on every build: an entry of
// more than 4 GiB listed, tested and extracted, a header beyond 4 GiB, and
// a 3 GiB entry extracted without needing room for it in memory (a 32-bit
// process has no 3 GiB to map). The archives are mostly holes, and the
// extracted bytes are counted and checked rather than kept.
#include <zlib.h>

#include <fstream>
#include <mutex>

#include "engine/extraction.h"
#include "engine/tests/engine_fixture.h"
#include "engine/tests/sparse_zip64.h"
#include "environment/forwarding_file_system.h"

namespace unzip::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kPastFourGiB = 4 * kGiB + kMiB;
const std::string kAfter = "written after the hole";

struct Written {
  uint64_t size = 0;
  uint32_t crc = 0;
};

// The real file system, but each file keeps only its first 64 KiB on disk:
// what lies beyond is counted and checksummed, then dropped. Mapping is
// refused, so every byte passes through Write. Records the largest mapping
// the engine asked for.
class KeepingHeads final : public ForwardingFileSystem {
 public:
  explicit KeepingHeads(FileSystem& real) : ForwardingFileSystem(real) {}

  std::vector<Written> written() const {
    std::lock_guard lock(mutex_);
    return written_;
  }
  uint64_t largest_mapping() const { return largest_mapping_; }

  Result<std::unique_ptr<WritableFile>> CreateNew(const std::string& path) override {
    Result<std::unique_ptr<WritableFile>> file = inner().CreateNew(path);
    if (!file) return file.error();
    return std::unique_ptr<WritableFile>(new Head(*this, std::move(*file)));
  }
  Result<uint64_t> FreeSpace(const std::string&) override { return UINT64_MAX; }

 private:
  static constexpr uint64_t kKept = 64 * 1024;

  class Head final : public ForwardingFile {
   public:
    Head(KeepingHeads& owner, std::unique_ptr<WritableFile> real)
        : ForwardingFile(std::move(real)), owner_(owner) {}
    Status Write(const uint8_t* data, std::size_t size) override {
      seen_.crc = static_cast<uint32_t>(crc32(seen_.crc, data, static_cast<uInt>(size)));
      uint64_t kept = seen_.size < kKept ? std::min<uint64_t>(size, kKept - seen_.size) : 0;
      seen_.size += size;
      return kept == 0 ? Status::Ok() : inner().Write(data, static_cast<std::size_t>(kept));
    }
    Status Close() override {
      std::lock_guard lock(owner_.mutex_);
      owner_.written_.push_back(seen_);
      return inner().Close();
    }
    Result<std::span<uint8_t>> MapForWriting(uint64_t size) override {
      std::lock_guard lock(owner_.mutex_);
      owner_.largest_mapping_ = std::max(owner_.largest_mapping_, size);
      return std::span<uint8_t>();
    }

   private:
    KeepingHeads& owner_;
    Written seen_;
  };

  mutable std::mutex mutex_;
  std::vector<Written> written_;
  uint64_t largest_mapping_ = 0;
};

// The largest resident size of this process so far, in KiB; 0 where the
// system does not tell.
uint64_t PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmHWM:") {
      uint64_t kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

bool WasWritten(const std::vector<Written>& written, uint64_t size, uint32_t crc) {
  return std::any_of(written.begin(), written.end(),
                     [&](const Written& w) { return w.size == size && w.crc == crc; });
}

class HugeEntryTest : public EngineTest {
 protected:
  void TearDown() override { fs::remove_all(work_); }

  // Extracts through KeepingHeads, as the library's entry would.
  Status Extract(const fs::path& archive, KeepingHeads& heads) {
    ExtractOptions options;
    options.archive_path = archive.generic_string();
    options.destination = dest_.generic_string();
    options.overwrite = OverwritePolicy::kAlways;
    UnzipCallbackRecord callbacks{};
    Reporter reporter(callbacks, 0, false);
    return RunExtraction(options, reporter, heads);
  }
};

TEST_F(HugeEntryTest, AnEntryPastFourGiBIsListedAndExtracted) {
  fs::path archive = work_ / "huge.zip";
  WriteSparseZip(archive, {{"huge.bin", "", kPastFourGiB}, {"after.txt", kAfter}});
  const uint32_t huge_crc = ZerosCrc(kPastFourGiB);

  UnzipCall list(archive, dest_);
  list.options.ExtractList = 1;
  ASSERT_EQ(list.Run(), UNZIP_OK) << list.log.printed;
  ASSERT_EQ(list.log.listed.size(), 2u);
  // The listing's 32-bit size slots say "more than they hold", not the
  // size modulo 4 GiB.
  EXPECT_EQ(list.log.listed[0].size, UINT32_MAX);
  EXPECT_EQ(list.log.listed[0].compressed, UINT32_MAX);
  EXPECT_EQ(list.log.listed[0].crc, huge_crc);
  EXPECT_EQ(list.log.listed[1].name, "after.txt");  // its header lies beyond 4 GiB
  EXPECT_EQ(list.log.listed[1].size, kAfter.size());

  // Extraction checks the CRC of what it writes.
  KeepingHeads heads(SystemFileSystem());
  Status extracted = Extract(archive, heads);
  ASSERT_TRUE(extracted) << extracted.error().message;
  EXPECT_TRUE(WasWritten(heads.written(), kPastFourGiB, huge_crc));
  EXPECT_EQ(ReadFile(dest_ / "after.txt"), kAfter);
  EXPECT_EQ(fs::file_size(dest_ / "huge.bin"), 64u * 1024);
}

TEST_F(HugeEntryTest, AWrongCrcPastFourGiBIsCaught) {
  fs::path archive = work_ / "huge.zip";
  SparseItem huge{"huge.bin", "", kPastFourGiB};
  huge.crc_flip = 1;
  WriteSparseZip(archive, {huge});
  UnzipCall test(archive, dest_);
  test.options.TestZip = 1;
  EXPECT_EQ(test.Run(), UNZIP_ERROR_CHECKSUM) << test.log.printed;
}

TEST_F(HugeEntryTest, AThreeGiBEntryExtractsInBoundedMemory) {
  constexpr uint64_t kThreeGiB = 3 * kGiB;
  fs::path archive = work_ / "three.zip";
  WriteSparseZip(archive, {{"three.bin", "", kThreeGiB, true}});
  EXPECT_LT(fs::file_size(archive), 8 * kMiB);

  KeepingHeads heads(SystemFileSystem());
  uint64_t resident_before = PeakResidentKiB();
  Status extracted = Extract(archive, heads);
  ASSERT_TRUE(extracted) << extracted.error().message;
  EXPECT_TRUE(WasWritten(heads.written(), kThreeGiB, ZerosCrc(kThreeGiB)));
  if (sizeof(void*) < 8) {
    // A quarter of the address space at most: the rest is the program's.
    EXPECT_LE(heads.largest_mapping(), kGiB);
  }
  if (resident_before != 0) {
    EXPECT_LT(PeakResidentKiB() - resident_before, 512u * 1024);
  }
}

}  // namespace
}  // namespace unzip::testing
