#pragma once
// The streams made by make_streams.py, by name prefix.
#include <cstdint>
#include <string>
#include <vector>

namespace unzip::codecs::testing {

struct StreamCase {
  std::string name;
  std::vector<uint8_t> stream;
  std::vector<uint8_t> expected;
};

std::vector<StreamCase> LoadStreams(const std::string& prefix);

// One stream, by its full name; fails the test when missing.
StreamCase LoadStream(const std::string& name);

}  // namespace unzip::codecs::testing
