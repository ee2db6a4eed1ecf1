#pragma once
// The inverse Burrows-Wheeler transform of one bzip2 block. Following the
// links is a chain of dependent reads at random places in a table larger
// than the caches; it is walked from both ends of the text at once, forward
// from its first byte and backward from its last, so that two reads are
// always in flight.
#include <array>
#include <cstdint>
#include <span>

namespace unzip::codecs {

// `links` holds two tables of `text.size()` entries. On entry `text` holds
// the block's last column, `counts` how many times each byte occurs in it
// and `origin` (below text.size()) the row of the original text; on return
// `text` holds the text, before its run-length stage is undone.
void UndoBzip2Transform(std::span<uint8_t> text, const std::array<uint32_t, 256>& counts,
                        uint32_t origin, std::span<uint32_t> links);

}  // namespace unzip::codecs
