#pragma once
// xz streams (method 95): stream header, blocks with their checks, the
// index held against the blocks, the footer, then stream padding and
// further streams. Filters: LZMA2, with delta and x86 before it.
#include <memory>

#include "codecs/shared/stream_decoder.h"
#include "codecs/xz/xz_check.h"

namespace unzip::codecs {

std::unique_ptr<StreamDecoder> MakeXzDecoder(Crc32Function crc32);

}  // namespace unzip::codecs
