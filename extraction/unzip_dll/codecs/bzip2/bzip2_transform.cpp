#include "codecs/bzip2/bzip2_transform.h"

namespace unzip::codecs {
namespace {

// Each entry is a row's next (or previous) row above the byte it yields.
void Link(std::span<const uint8_t> last, const std::array<uint32_t, 256>& counts, uint32_t* forward,
          uint32_t* backward) {
  std::array<uint32_t, 256> next{};
  uint32_t sum = 0;
  for (int byte = 0; byte < 256; ++byte) {
    next[byte] = sum;
    sum += counts[byte];
  }
  auto size = static_cast<uint32_t>(last.size());
  for (uint32_t row = 0; row < size; ++row) {
    uint8_t byte = last[row];
    uint32_t sorted = next[byte]++;
    forward[sorted] = row << 8 | byte;
    backward[row] = sorted << 8 | byte;
  }
}

}  // namespace

void UndoBzip2Transform(std::span<uint8_t> text, const std::array<uint32_t, 256>& counts,
                        uint32_t origin, std::span<uint32_t> links) {
  auto size = static_cast<uint32_t>(text.size());
  uint32_t* forward = links.data();
  uint32_t* backward = links.data() + size;
  Link(text, counts, forward, backward);
  uint8_t* out = text.data();
  uint32_t ahead = origin, behind = origin;
  uint32_t half = size / 2;
  for (uint32_t k = 0; k < half; ++k) {
    uint32_t front = forward[ahead];
    uint32_t back = backward[behind];
    out[k] = static_cast<uint8_t>(front);
    out[size - 1 - k] = static_cast<uint8_t>(back);
    ahead = front >> 8;
    behind = back >> 8;
  }
  if (size % 2 != 0) out[half] = static_cast<uint8_t>(forward[ahead]);
}

}  // namespace unzip::codecs
