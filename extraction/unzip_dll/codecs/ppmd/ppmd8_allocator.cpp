#include "codecs/ppmd/ppmd8_allocator.h"

#include <new>

namespace unzip::codecs::ppmd8 {
namespace {

// A free block starts with a node: a stamp no context or state can show in
// its first four bytes, the next free block, and its size in units.
constexpr uint32_t kStamp = 0;
constexpr uint32_t kNext = 4;
constexpr uint32_t kUnits = 8;
constexpr uint32_t kFreeStamp = 0xFFFFFFFF;
constexpr uint32_t kMergePeriod = 1 << 13;

constexpr uint32_t Bytes(uint32_t units) { return units * kUnitSize; }

}  // namespace

std::unique_ptr<SubAllocator> SubAllocator::Create(uint32_t size) {
  // An arena per entry, cleared, cost more than many small entries'
  // decoding: it is kept by the thread instead, as it was left.
  RawBuffer<uint8_t> memory;
  try {
    memory.Resize(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return std::unique_ptr<SubAllocator>(new SubAllocator(std::move(memory), size));
}

void SubAllocator::Reset() {
  free_list_.fill(0);
  free_blocks_.fill(0);
  text = 0;
  hi_unit_ = size_;
  lo_unit_ = units_start = hi_unit_ - size_ / 8 / kUnitSize * 7 * kUnitSize;
  merge_countdown = 0;
}

void SubAllocator::PushFree(uint32_t node, unsigned size_class) {
  Set32(node + kStamp, kFreeStamp);
  Set32(node + kNext, free_list_[size_class]);
  Set32(node + kUnits, ClassUnits(size_class));
  free_list_[size_class] = node;
  ++free_blocks_[size_class];
}

uint32_t SubAllocator::PopFree(unsigned size_class) {
  uint32_t node = free_list_[size_class];
  free_list_[size_class] = Get32(node + kNext);
  --free_blocks_[size_class];
  return node;
}

// Lists a free run of units no larger than the largest class: the largest
// class that fits, and what is left (at most three units) after it.
void SubAllocator::PushFreeRun(uint32_t block, uint32_t units) {
  unsigned size_class = UnitsClass(units);
  if (ClassUnits(size_class) != units) {
    unsigned head = ClassUnits(--size_class);
    PushFree(block + Bytes(head), units - head - 1);
  }
  PushFree(block, size_class);
}

void SubAllocator::FreeTail(uint32_t block, unsigned old_class, unsigned new_class) {
  uint32_t kept = ClassUnits(new_class);
  PushFreeRun(block + Bytes(kept), ClassUnits(old_class) - kept);
}

// Chains every listed block, merged with the free blocks right above it,
// into one list; returns its head.
uint32_t SubAllocator::ChainFreeBlocks() {
  uint32_t head = 0;
  uint32_t last = 0;  // the node whose link is written next; 0: the head
  for (unsigned c = 0; c < kSizeClasses; ++c) {
    uint32_t next = free_list_[c];
    free_list_[c] = 0;
    while (next != 0) {
      uint32_t node = next;
      uint32_t units = Get32(node + kUnits);
      if (last == 0) {
        head = node;
      } else {
        Set32(last + kNext, node);
      }
      next = Get32(node + kNext);
      if (units == 0) continue;  // merged into a block below it
      last = node;
      // The model keeps its root context in the top unit, so a free block
      // never reaches the end; the walk does not count on it.
      for (uint32_t above = node + Bytes(units);
           above < size_ && Get32(above + kStamp) == kFreeStamp; above = node + Bytes(units)) {
        uint32_t more = Get32(above + kUnits);
        if (more == 0) break;  // never so on a listed block
        units += more;
        Set32(above + kUnits, 0);
        Set32(node + kUnits, units);
      }
    }
  }
  if (last == 0) return 0;
  Set32(last + kNext, 0);
  return head;
}

void SubAllocator::MergeFreeBlocks() {
  merge_countdown = kMergePeriod;
  free_blocks_.fill(0);
  // A guard where the free units begin stops the merging there.
  if (lo_unit_ != hi_unit_) Set32(lo_unit_ + kStamp, 0);
  for (uint32_t node = ChainFreeBlocks(); node != 0;) {
    uint32_t units = Get32(node + kUnits);
    uint32_t next = Get32(node + kNext);
    if (units != 0) {
      for (; units > kMaxBlockUnits; units -= kMaxBlockUnits, node += Bytes(kMaxBlockUnits)) {
        PushFree(node, kSizeClasses - 1);
      }
      PushFreeRun(node, units);
    }
    node = next;
  }
}

uint32_t SubAllocator::AllocUnitsElsewhere(unsigned size_class) {
  if (merge_countdown == 0) {
    MergeFreeBlocks();
    if (free_list_[size_class] != 0) return PopFree(size_class);
  }
  unsigned larger = size_class;
  do {
    if (++larger == kSizeClasses) {
      // Nothing free is large enough: take the units from the text.
      uint32_t bytes = Bytes(ClassUnits(size_class));
      --merge_countdown;
      if (units_start - text <= bytes) return 0;
      units_start -= bytes;
      return units_start;
    }
  } while (free_list_[larger] == 0);
  uint32_t block = PopFree(larger);
  FreeTail(block, larger, size_class);
  return block;
}

uint32_t SubAllocator::AllocUnits(unsigned size_class) {
  if (free_list_[size_class] != 0) return PopFree(size_class);
  uint32_t bytes = Bytes(ClassUnits(size_class));
  if (hi_unit_ - lo_unit_ >= bytes) {
    uint32_t block = lo_unit_;
    lo_unit_ += bytes;
    return block;
  }
  return AllocUnitsElsewhere(size_class);
}

uint32_t SubAllocator::AllocContext() {
  if (hi_unit_ != lo_unit_) return hi_unit_ -= kUnitSize;
  if (free_list_[0] != 0) return PopFree(0);
  return AllocUnitsElsewhere(0);
}

uint32_t SubAllocator::ShrinkBlock(uint32_t block, unsigned old_units, unsigned new_units) {
  unsigned old_class = UnitsClass(old_units);
  unsigned new_class = UnitsClass(new_units);
  if (old_class == new_class) return block;
  if (free_list_[new_class] != 0) {
    uint32_t moved = PopFree(new_class);
    Copy(moved, block, Bytes(new_units));
    PushFree(block, old_class);
    return moved;
  }
  FreeTail(block, old_class, new_class);
  return block;
}

uint32_t SubAllocator::MoveBlockUp(uint32_t block, unsigned units) {
  unsigned size_class = UnitsClass(units);
  if (block - units_start > (1u << 14) || block > free_list_[size_class]) return block;
  uint32_t moved = PopFree(size_class);
  Copy(moved, block, Bytes(units));
  if (block != units_start) {
    PushFree(block, size_class);
  } else {
    units_start += Bytes(ClassUnits(size_class));
  }
  return moved;
}

void SubAllocator::FreeUnitToText(uint32_t unit) {
  if (unit != units_start) {
    PushFree(unit, 0);
  } else {
    units_start += kUnitSize;
  }
}

// Takes `count` blocks stamped 0 off the list of the class.
void SubAllocator::Unlist(unsigned size_class, uint32_t count) {
  free_blocks_[size_class] -= count;
  uint32_t last = 0;  // the node whose link points at `node`; 0: the list
  for (uint32_t node = free_list_[size_class]; node != 0 && count > 0;) {
    uint32_t next = Get32(node + kNext);
    if (Get32(node + kStamp) != 0) {
      last = node;
    } else {
      if (last == 0) {
        free_list_[size_class] = next;
      } else {
        Set32(last + kNext, next);
      }
      --count;
    }
    node = next;
  }
}

void SubAllocator::GiveFreeUnitsToText() {
  std::array<uint32_t, kSizeClasses> returned{};
  if (lo_unit_ != hi_unit_) Set32(lo_unit_ + kStamp, 0);
  uint32_t node = units_start;
  while (node < size_ && Get32(node + kStamp) == kFreeStamp) {
    uint32_t units = Get32(node + kUnits);
    if (units == 0 || units > kMaxBlockUnits) break;  // never so on a listed block
    Set32(node + kStamp, 0);
    ++returned[UnitsClass(units)];
    node += Bytes(units);
  }
  units_start = node;
  for (unsigned c = 0; c < kSizeClasses; ++c) {
    if (returned[c] != 0) Unlist(c, returned[c]);
  }
}

uint32_t SubAllocator::UsedMemory() const {
  uint32_t free_units = 0;
  for (unsigned c = 0; c < kSizeClasses; ++c) free_units += free_blocks_[c] * ClassUnits(c);
  return size_ - (hi_unit_ - lo_unit_) - (units_start - text) - Bytes(free_units);
}

}  // namespace unzip::codecs::ppmd8
