// The word-wise move-to-front list against a plain one: every position,
// at every byte of a word and across word borders, in a long random walk.
#include "codecs/bzip2/bzip2_move_to_front.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace unzip::codecs {
namespace {

TEST(Bzip2MoveToFront, MovesLikeAPlainList) {
  std::array<uint8_t, 256> start;
  std::iota(start.rbegin(), start.rend(), 0);
  Bzip2MoveToFront order(start);
  uint64_t first_word = order.first_word();
  std::vector<uint8_t> plain(start.begin(), start.end());
  std::vector<size_t> positions(256);
  std::iota(positions.begin(), positions.end(), 0);
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) positions.push_back(random() % (1 + random() % 256));
  for (size_t position : positions) {
    uint8_t expected = plain[position];
    plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(position));
    plain.insert(plain.begin(), expected);
    ASSERT_EQ(order.Take(first_word, position), expected) << position;
    ASSERT_EQ(Bzip2MoveToFront::Front(first_word), expected) << position;
  }
}

}  // namespace
}  // namespace unzip::codecs
