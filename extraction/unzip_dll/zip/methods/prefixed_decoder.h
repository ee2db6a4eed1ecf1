#pragma once
// Methods whose data starts with a header of fixed size (LZMA's prefix and
// properties, PPMd's parameters): the header is gathered over as many
// pieces as it comes in, then the decoder it describes takes the rest.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "codecs/shared/stream_decoder.h"

namespace unzip {

using DecoderFromHeader =
    std::function<Result<std::unique_ptr<codecs::StreamDecoder>>(std::span<const uint8_t> header)>;

std::unique_ptr<codecs::StreamDecoder> MakePrefixedDecoder(size_t header_size,
                                                           DecoderFromHeader make);

}  // namespace unzip
