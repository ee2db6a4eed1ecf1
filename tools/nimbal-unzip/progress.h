#pragma once
// The progress line. The library announces each file (service callback)
// before writing it; a file counts as done once the next one is announced,
// and every file once the call returns. The total comes from a listing pass
// before the extraction; it counts every listed file, so options that skip
// files leave the line short of its total.
#include <cstdint>
#include <string>

namespace nimbal_unzip {

class Progress {
 public:
  void AddToTotal(uint64_t bytes);  // one listed file
  void Announce(uint64_t bytes);    // the library starts a file
  // What the library has handled so far, which moves inside large files.
  void SetProcessed(uint64_t bytes) { processed_bytes_ = bytes; }

  // E.g. "Fichier 3 sur 10, 1,5 Mo sur 4,0 Mo (37 %)". Without a total,
  // "Fichier 3, 1,5 Mo".
  std::wstring Line() const;

  uint64_t AnnouncedFiles() const { return announced_files_; }

 private:
  uint64_t total_files_ = 0;
  uint64_t total_bytes_ = 0;
  uint64_t announced_files_ = 0;
  uint64_t done_bytes_ = 0;     // files before the current one
  uint64_t current_bytes_ = 0;  // the file being written
  uint64_t processed_bytes_ = 0;
};

// 999 octets, 1,5 ko, 2,0 Mo, 3,2 Go (powers of 1024, one decimal).
std::wstring FormatBytes(uint64_t bytes);

}  // namespace nimbal_unzip
