#pragma once
// bzip2 streams ("BZh" and the block size digit, then blocks and the end
// record). Input is gathered until a whole block can be read; the block is
// then decoded and handed out as the output space allows. Memory is the
// block size's text, its inverse transform's tables and its input bound,
// all sized once from the stream header.
#include <memory>

#include "codecs/shared/stream_decoder.h"

namespace unzip::codecs {

std::unique_ptr<StreamDecoder> MakeBzip2Decoder();

// A code table whose lengths claim more codes than exist: no encoder
// writes one, and 7-Zip refuses it too, though libbz2 decodes on.
inline constexpr char kOversubscribedTable[] = "table bzip2 surchargée";

}  // namespace unzip::codecs
