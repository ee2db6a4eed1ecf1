#include "environment/page_toucher_posix.h"

#include <sys/mman.h>

#include <algorithm>

namespace unzip {
namespace {

constexpr std::size_t kPiece = 8u << 20;

}  // namespace

PageToucher::PageToucher(std::span<uint8_t> mapping) : thread_([this, mapping] { Run(mapping); }) {}

PageToucher::~PageToucher() {
  stop_ = true;
  thread_.join();
}

void PageToucher::Run(std::span<uint8_t> mapping) {
#ifdef MADV_POPULATE_WRITE
  for (std::size_t at = 0; at < mapping.size() && !stop_; at += kPiece) {
    std::size_t size = std::min(kPiece, mapping.size() - at);
    // Where the system cannot, the writer faults the pages in itself.
    if (::madvise(mapping.data() + at, size, MADV_POPULATE_WRITE) != 0) return;
  }
#else
  (void)mapping;
#endif
}

}  // namespace unzip
