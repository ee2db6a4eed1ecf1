#include "codecs/bzip2/bzip2_transform.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace unzip::codecs {
namespace {

// A link is the next row in bits 8 to 27 (900,000 rows fit in 20 bits),
// the byte it yields below, and in the top bit whether that row starts a
// walk of its own.
constexpr uint32_t kRowMask = (1u << 20) - 1;
constexpr uint32_t kStartMark = 1u << 31;

// About as many starts a block: walks long enough that moving to the next
// start costs little, numerous enough that the last ones end together.
constexpr uint32_t kStartsWanted = 512;
constexpr uint32_t kMinSpacing = 64;

uint32_t RowOf(uint32_t link) { return (link >> 8) & kRowMask; }

}  // namespace

// The rows that are multiples of a power of two, and the origin; each has
// an index into the pieces.
struct Bzip2Transform::Starts {
  Starts(uint32_t size, uint32_t origin_row)
      : shift(std::countr_zero(std::max(kMinSpacing, std::bit_ceil(size / kStartsWanted)))),
        mask((1u << shift) - 1),
        origin(origin_row) {
    uint32_t multiples = ((size - 1) >> shift) + 1;
    bool apart = (origin & mask) != 0;
    origin_index = apart ? multiples : origin >> shift;
    count = multiples + (apart ? 1 : 0);
  }

  uint32_t Index(uint32_t row) const { return row == origin ? origin_index : row >> shift; }
  uint32_t Row(uint32_t index) const { return index == origin_index ? origin : index << shift; }

  int shift;
  uint32_t mask;  // of the row bits below the spacing
  uint32_t origin;
  uint32_t origin_index;
  uint32_t count;
};

// Runs one walk per lane, from each start in turn, each into its own
// chunks, and records the piece every start yields.
class Bzip2Transform::Walks {
 public:
  Walks(Bzip2Transform& owner, const Starts& starts) : owner_(owner), starts_(starts) {}

  void Run() {
    int active = 0;
    while (active < kLanes && next_start_ < starts_.count) {
      TakeChunk(lanes_[active]);
      Open(lanes_[active], next_start_++);
      ++active;
    }
    while (active > 0) {
      uint32_t ended = WalkLanes(active, owner_.links(), lanes_.data());
      active = AfterEvent(active, ended);
    }
  }

 private:
  struct Lane {
    uint32_t row;      // whose link is read next
    uint8_t* out;      // where its byte goes
    uint8_t* end;      // of the chunk
    uint32_t chunk;    // being filled
    uint32_t written;  // by this lane before that chunk
    uint32_t start;    // index of the piece being walked
    uint32_t begin;    // of that piece in the chunks
    uint32_t written_at_begin;
  };

  // Steps every lane until a chunk is full or a walk meets a start;
  // returns which lanes met one.
  template <int kCount>
  static uint32_t Walk(const uint32_t* links, Lane* lanes) {
    uint32_t row[kCount];
    uint8_t* out[kCount];
    size_t room = SIZE_MAX;
    for (int l = 0; l < kCount; ++l) {
      row[l] = lanes[l].row;
      out[l] = lanes[l].out;
      room = std::min(room, static_cast<size_t>(lanes[l].end - lanes[l].out));
    }
    uint32_t ended = 0;
    size_t step = 0;
    while (step < room && ended == 0) {
      for (int l = 0; l < kCount; ++l) {
        uint32_t link = links[row[l]];
        out[l][step] = static_cast<uint8_t>(link);
        row[l] = RowOf(link);
        ended |= (link >> 31) << l;
      }
      ++step;
    }
    for (int l = 0; l < kCount; ++l) {
      lanes[l].row = row[l];
      lanes[l].out = out[l] + step;
    }
    return ended;
  }

  template <int kCount = kLanes>
  static uint32_t WalkLanes(int count, const uint32_t* links, Lane* lanes) {
    if constexpr (kCount > 1) {
      if (count < kCount) return WalkLanes<kCount - 1>(count, links, lanes);
    }
    return Walk<kCount>(links, lanes);
  }

  // Closes the pieces that ended, gives their lanes the next starts and
  // fresh chunks where needed; returns the lanes still walking, first.
  int AfterEvent(int active, uint32_t ended) {
    int kept = 0;
    for (int l = 0; l < active; ++l) {
      Lane lane = lanes_[l];
      bool closed = (ended >> l & 1) != 0;
      if (closed) Close(lane);
      if (lane.out == lane.end) TakeChunk(lane);
      if (closed) {
        if (next_start_ == starts_.count) continue;  // nothing left for this lane
        Open(lane, next_start_++);
      }
      lanes_[kept++] = lane;
    }
    return kept;
  }

  static uint32_t Written(const Lane& lane) {
    return lane.written + kChunk - static_cast<uint32_t>(lane.end - lane.out);
  }

  void Open(Lane& lane, uint32_t start) {
    lane.start = start;
    lane.row = starts_.Row(start);
    lane.begin = lane.chunk * kChunk + kChunk - static_cast<uint32_t>(lane.end - lane.out);
    lane.written_at_begin = Written(lane);
  }

  void Close(const Lane& lane) {
    owner_.pieces_by_start_[lane.start] =
        Piece{lane.begin, Written(lane) - lane.written_at_begin, starts_.Index(lane.row)};
  }

  void TakeChunk(Lane& lane) {
    uint32_t chunk = next_chunk_++;
    if (lane.end != nullptr) {
      owner_.next_chunk_[lane.chunk] = chunk;
      lane.written += kChunk;
    }
    lane.chunk = chunk;
    lane.out = owner_.pieces() + size_t{chunk} * kChunk;
    lane.end = lane.out + kChunk;
  }

  Bzip2Transform& owner_;
  const Starts& starts_;
  std::array<Lane, kLanes> lanes_{};
  uint32_t next_start_ = 0;
  uint32_t next_chunk_ = 0;
};

void Bzip2Transform::Reserve(uint32_t max_size) {
  static_assert(kMaxStarts == 2 * kStartsWanted + 2);
  max_size_ = max_size;
  size_t chunks = max_size / kChunk + kLanes + 1;
  tables_.Resize(max_size + chunks * kChunk / sizeof(uint32_t));
}

void Bzip2Transform::Undo(std::span<uint8_t> text, const std::array<uint32_t, 256>& counts,
                          uint32_t origin) {
  Starts starts(static_cast<uint32_t>(text.size()), origin);
  Link(text, counts, starts);
  Walks(*this, starts).Run();
  Join(text, starts.origin_index);
}

// Each entry is a row's next row above the byte it yields. The rows are
// taken from one start to the next, so that only the first of each run
// is marked and the loop over the others tests nothing.
void Bzip2Transform::Link(std::span<const uint8_t> last, const std::array<uint32_t, 256>& counts,
                          const Starts& starts) {
  std::array<uint32_t, 256> next{};
  uint32_t sum = 0;
  for (int byte = 0; byte < 256; ++byte) {
    next[byte] = sum;
    sum += counts[byte];
  }
  uint32_t* table = links();
  auto link_rows = [&](uint32_t from, uint32_t to) {
    table[next[last[from]]++] = kStartMark | from << 8 | last[from];
    for (uint32_t row = from + 1; row < to; ++row) {
      uint8_t byte = last[row];
      table[next[byte]++] = row << 8 | byte;
    }
  };
  auto size = static_cast<uint32_t>(last.size());
  uint32_t spacing = starts.mask + 1;
  for (uint32_t begin = 0; begin < size; begin += spacing) {
    uint32_t end = std::min(begin + spacing, size);
    if (starts.origin > begin && starts.origin < end) {
      link_rows(begin, starts.origin);
      link_rows(starts.origin, end);
    } else {
      link_rows(begin, end);
    }
  }
}

// From the origin's piece on, each piece followed by the one whose start
// it met, until the text is full; every piece holds at least one byte.
void Bzip2Transform::Join(std::span<uint8_t> text, uint32_t first) const {
  size_t done = 0;
  uint32_t start = first;
  while (done < text.size()) {
    const Piece& piece = pieces_by_start_[start];
    size_t left = std::min<size_t>(piece.length, text.size() - done);
    uint32_t chunk = piece.begin / kChunk;
    uint32_t offset = piece.begin % kChunk;
    while (left > 0) {
      size_t n = std::min<size_t>(left, kChunk - offset);
      std::memcpy(text.data() + done, pieces() + size_t{chunk} * kChunk + offset, n);
      done += n;
      left -= n;
      if (left == 0) break;
      chunk = next_chunk_[chunk];
      offset = 0;
    }
    start = piece.next;
  }
}

}  // namespace unzip::codecs
