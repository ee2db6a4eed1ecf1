#pragma once
// Faults a file mapping in ahead of its writer, on another core. The
// system zeroes each page of a new file on its first touch, which costs
// the writer nearly as much again as inflating into it.
#include <atomic>
#include <cstdint>
#include <span>
#include <thread>

namespace unzip {

class PageToucher {
 public:
  explicit PageToucher(std::span<uint8_t> mapping);
  PageToucher(const PageToucher&) = delete;
  PageToucher& operator=(const PageToucher&) = delete;
  ~PageToucher();  // stops at the next piece; the mapping must outlive it

 private:
  void Run(std::span<uint8_t> mapping);

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace unzip
