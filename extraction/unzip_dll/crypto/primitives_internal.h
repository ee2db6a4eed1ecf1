#pragma once
// Shared by the platform implementations of the primitives.
#include <cstddef>
#include <string>

#include "crypto/primitives.h"
#include "support/error.h"

namespace unzip::crypto {

inline bool IsAesKeySize(std::size_t size) { return size == 16 || size == 24 || size == 32; }

inline bool IsAesBatch(std::size_t size) {
  return size % AesEncryptor::kBlockSize == 0 && size <= AesEncryptor::kMaxBatch;
}

// A primitive that fails on valid input is a broken system library or a bug.
inline Error CryptoFailure(const char* what) {
  return Error{ErrorKind::kInternal,
               std::string("échec de la bibliothèque cryptographique : ") + what};
}

}  // namespace unzip::crypto
