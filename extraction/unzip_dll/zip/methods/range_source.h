#pragma once
// The raw bytes of a range of the archive file.
#include <cstdint>
#include <memory>

#include "environment/input_file.h"
#include "zip/methods/byte_source.h"

namespace unzip {

std::unique_ptr<ByteSource> MakeRangeSource(std::shared_ptr<const InputFile> file, uint64_t offset,
                                            uint64_t length);

// Exactly out.size() bytes from `source`, else kFormat.
Status ReadFully(ByteSource& source, std::span<uint8_t> out);

}  // namespace unzip
