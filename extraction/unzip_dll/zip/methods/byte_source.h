#pragma once
// A stream of bytes on the way from the archive to the caller: the raw
// range of an entry, its decryption, its decompression.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "environment/input_file.h"
#include "support/error.h"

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

  // The whole stream mapped into memory, before anything was read from
  // it; null where it cannot be (the stream is then read).
  virtual std::unique_ptr<Mapping> MapWhole() { return nullptr; }
  // Fills `out` with the whole stream at once, before anything was read
  // from it, and only if it is exactly out.size() bytes long (else a size
  // error); false where this stream cannot do it, nothing read.
  virtual Result<bool> ReadWhole(std::span<uint8_t>) { return false; }
};

}  // namespace unzip
