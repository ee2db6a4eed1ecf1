#pragma once
// Methods 2 to 5, reducing with compression factor 1 to 4. The stream
// starts with a follower set of up to 32 bytes for each byte value (255
// first); each byte is then read as an index into the set of the byte
// before it, or whole. The bytes so read hold literals and matches: 0x90
// escapes a match (0x90 0x00 is the byte 0x90 itself), whose length and
// distance share their bits as the factor says. Distances reach up to
// 4 KiB, and before the start of the output they read zeros, as PKWARE's
// description of the method says.
//
// Only a length field equal to the factor's length mask takes an extra
// length byte. Read literally, the description's test Len = F(Len) holds
// for a length of zero too; no reader at hand settles it, and we take F
// as meant for the mask.
#include <cstdint>
#include <memory>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {

// `factor` 1..4 (methods 2..5); `size`: the entry's uncompressed size.
std::unique_ptr<StreamDecoder> MakeReduceDecoder(uint64_t size, int factor);

}  // namespace unzip::codecs
