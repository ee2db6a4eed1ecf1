#pragma once
// Feeds one of our stream decoders from an entry's compressed bytes.
#include <memory>
#include <string>

#include "codecs/shared/stream_decoder.h"
#include "zip/methods/byte_source.h"

namespace unzip {

// Damage becomes "Données compressées invalides : NAME", the decoder's
// reason kept as the error's detail (or "tronquées" when the input ends
// first); a refusal keeps the decoder's words and gets the name appended.
std::unique_ptr<ByteSource> MakeDecoderSource(std::unique_ptr<ByteSource> compressed,
                                              std::unique_ptr<codecs::StreamDecoder> decoder,
                                              std::string name);

}  // namespace unzip
