/*
 * Zeroes raw bytes with SecureZeroMemory, beneath the header's string wipes.
 */
#include <windows.h>

#include "environment/secret_wipe.h"

namespace unzip {

void WipeSecret(void* data, std::size_t size) noexcept { SecureZeroMemory(data, size); }

}  // namespace unzip
