#pragma once
// A buffer of plain values left uninitialised: decoders write before they
// read, and large buffers then cost only the pages a stream really uses.
// Its memory comes from, and goes back to, this thread's block cache.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "codecs/shared/block_cache.h"

namespace unzip::codecs {

template <typename T>
class RawBuffer {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  RawBuffer() = default;
  explicit RawBuffer(size_t n) { Resize(n); }
  RawBuffer(RawBuffer&& other) noexcept
      : block_(std::exchange(other.block_, {})), size_(std::exchange(other.size_, 0)) {}
  RawBuffer& operator=(RawBuffer&& other) noexcept {
    if (this != &other) {
      BlockCache::Return(std::exchange(block_, std::exchange(other.block_, {})));
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~RawBuffer() { BlockCache::Return(block_); }

  // Keeps the first min(size(), n) values.
  void Resize(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    Block grown = BlockCache::Take(n * sizeof(T));
    if (size_ > 0 && n > 0) std::memcpy(grown.data, block_.data, std::min(size_, n) * sizeof(T));
    BlockCache::Return(std::exchange(block_, grown));
    size_ = n;
  }

  T* data() { return static_cast<T*>(block_.data); }
  const T* data() const { return static_cast<const T*>(block_.data); }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  std::span<T> span() { return {data(), size_}; }
  std::span<const T> span() const { return {data(), size_}; }

 private:
  Block block_;
  size_t size_ = 0;
};

}  // namespace unzip::codecs
