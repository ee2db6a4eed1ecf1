#pragma once
// A stream of bytes on the way from the archive to the caller: the raw
// range of an entry, its decryption, its decompression.
#include <cstddef>
#include <cstdint>
#include <span>

#include "error.h"

namespace unzip {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to out.size() bytes; 0 at the end of the stream.
  virtual Result<size_t> Read(std::span<uint8_t> out) = 0;
  // Called once the consumer reached its end: checks what can only be
  // checked when everything was read (the AES authentication code), even
  // if the consumer stopped before the source's last byte.
  virtual Status Finish() { return Status::Ok(); }
};

}  // namespace unzip
