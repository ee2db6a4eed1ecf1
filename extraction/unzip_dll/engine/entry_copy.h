#pragma once
// Streams one entry's verified data to a sink, in large pieces.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "support/error.h"
#include "zip/zip_archive.h"

namespace unzip {

using ByteSink = std::function<Status(std::span<const uint8_t>)>;

// Reads `reader` to its end (which verifies size and CRC-32) and hands
// each piece to `sink`; with `crlf`, lone LF line ends become CR LF.
// Returns the number of bytes given to the sink.
Result<uint64_t> CopyEntry(EntryReader& reader, bool crlf, const ByteSink& sink);

// Where `reader` can fill a buffer of the entry's `size` in one go (a
// small deflated entry), does so and hands it to `sink` in the pieces
// CopyEntry would; false, nothing read, where it cannot.
Result<bool> CopyWholeEntry(EntryReader& reader, uint64_t size, const ByteSink& sink);

// Reads a small entry (a link target) whole; kFormat beyond `limit`.
Result<std::vector<uint8_t>> ReadSmallEntry(EntryReader& reader, std::size_t limit);

}  // namespace unzip
