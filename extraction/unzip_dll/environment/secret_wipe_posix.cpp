/*
 * Zeroes raw bytes with explicit_bzero, beneath the header's string wipes.
 */
#include <string.h>

#include "environment/secret_wipe.h"

namespace unzip {

void WipeSecret(void* data, std::size_t size) noexcept { explicit_bzero(data, size); }

}  // namespace unzip
