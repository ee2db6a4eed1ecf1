#pragma once
// What every decoder's tests expect, written once: the made streams decode
// in pieces of any size, each damage of a table is refused, and on flipped
// bits our decoder and its reference library agree.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/tests/piecewise_decode.h"

namespace unzip::codecs::testing {

// Decodes a stream (its own framing already cut off) with a fresh decoder.
using DecodeFunction = std::function<PiecewiseResult(std::span<const uint8_t> stream,
                                                     size_t in_piece, size_t out_piece)>;

// Decodes with a fresh decoder from `make` each time.
DecodeFunction DecodeWith(std::function<std::unique_ptr<StreamDecoder>()> make);

// Sample data of every kind and of sizes from none to a few blocks,
// each with a label for failure reports.
void ForEachSample(const std::function<void(const std::vector<uint8_t>&, const std::string&)>& use);

// The streams of make_streams.py named PREFIX...
void ExpectStreamsDecode(const std::string& prefix, const DecodeFunction& decode);

struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
  ErrorKind kind;  // kFormat also stands for an early end
};

void ExpectEachRefused(const std::vector<uint8_t>& good, std::span<const Damage> damages,
                       const DecodeFunction& decode);

// The reference library's bytes, or null when it refuses the stream.
using ReferenceFunction =
    std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>& stream)>;

// Flips one to three bits of `good` at random, `rounds` times (never in
// the first `keep` bytes).
void ExpectAgreementOnFlips(const std::vector<uint8_t>& good, int rounds, size_t keep,
                            const DecodeFunction& ours, const ReferenceFunction& reference);

}  // namespace unzip::codecs::testing
