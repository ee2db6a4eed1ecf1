#pragma once
// The shape every decoder of ours takes: it turns input into output in
// steps and keeps its own state between them, so the reader can feed it
// from any source in bounded memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/error.h"

namespace unzip::codecs {

struct DecodeStep {
  size_t consumed = 0;  // bytes taken from the front of the input
  size_t produced = 0;  // bytes written to the front of the output
  bool ended = false;   // the stream's end was decoded: nothing follows
};

class StreamDecoder {
 public:
  virtual ~StreamDecoder() = default;
  // Decodes from `in` into `out`; `input_ended` says no byte follows `in`.
  // A step that neither consumes, produces nor ends asks for more input.
  // Errors carry no entry name: kFormat for damaged data (the message says
  // what is wrong), kUnsupported for what we refuse to decode.
  virtual Result<DecodeStep> Decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                    bool input_ended) = 0;
};

// A decoder's error for damaged data; `what` says in French what is wrong.
inline Error DamagedStream(const char* what) { return Error{ErrorKind::kFormat, what}; }

// The largest dictionary, window or model a decoder agrees to allocate.
constexpr uint64_t kMaxDecoderMemory = uint64_t{256} << 20;

}  // namespace unzip::codecs
