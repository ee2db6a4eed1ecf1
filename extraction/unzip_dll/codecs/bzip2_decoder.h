#pragma once
// bzip2 streams ("BZh" and the block size digit, then blocks and the end
// record). Input is gathered until a whole block can be read; the block is
// then decoded and handed out as the output space allows. Memory is the
// block size's link table and its input bound, both sized once from the
// stream header.
#include <memory>

#include "stream_decoder.h"

namespace unzip::codecs {

std::unique_ptr<StreamDecoder> MakeBzip2Decoder();

}  // namespace unzip::codecs
