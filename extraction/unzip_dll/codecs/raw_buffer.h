#pragma once
// A buffer of plain values left uninitialised: decoders write before they
// read, and large buffers then cost only the pages a stream really uses.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>

namespace unzip::codecs {

template <typename T>
class RawBuffer {
 public:
  // Keeps the first min(size(), n) values.
  void Resize(size_t n) {
    auto grown = std::make_unique_for_overwrite<T[]>(n);
    std::copy_n(data_.get(), std::min(size_, n), grown.get());
    data_ = std::move(grown);
    size_ = n;
  }

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  std::span<T> span() { return {data_.get(), size_}; }

 private:
  std::unique_ptr<T[]> data_;
  size_t size_ = 0;
};

}  // namespace unzip::codecs
