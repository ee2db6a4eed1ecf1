#pragma once
// The PPMd model's memory: one arena, addressed by 32-bit offsets so that
// every target lays it out alike. Text grows up from offset 0, units of 12
// bytes are carved from both ends of the rest, and freed blocks wait on
// lists by size class. The order in which blocks are handed out shapes the
// model, and so the bit stream: it follows the encoder's allocator step by
// step.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codecs/ppmd/ppmd8_tables.h"
#include "codecs/shared/raw_buffer.h"

namespace unzip::codecs::ppmd8 {

// Unaligned access to the arena, in the machine's byte order: the bytes
// never leave it.
template <typename T>
T Load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
template <typename T>
void Store(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

class SubAllocator {
 public:
  // Null when the memory cannot be had. The arena is not cleared (see Reset).
  static std::unique_ptr<SubAllocator> Create(uint32_t size);

  uint32_t size() const { return size_; }

  uint8_t* memory() const { return memory_; }
  uint8_t Byte(uint32_t at) const { return memory_[at]; }
  void SetByte(uint32_t at, uint8_t value) { memory_[at] = value; }
  uint16_t Get16(uint32_t at) const { return Load<uint16_t>(memory_ + at); }
  void Set16(uint32_t at, uint16_t value) { Store(memory_ + at, value); }
  uint32_t Get32(uint32_t at) const { return Load<uint32_t>(memory_ + at); }
  void Set32(uint32_t at, uint32_t value) { Store(memory_ + at, value); }
  void Copy(uint32_t to, uint32_t from, uint32_t bytes) {
    std::memmove(memory_ + to, memory_ + from, bytes);
  }
  void Swap(uint32_t a, uint32_t b, uint32_t bytes) {
    std::swap_ranges(memory_ + a, memory_ + a + bytes, memory_ + b);
  }

  // Empties the arena: no text, every unit free and unlisted. Its bytes
  // stay as they were: what is read was written since, whatever the stream
  // (the text below `text`, the units handed out or listed, the guard
  // where the free units start), and tests decode over garbage to hold it.
  void Reset();

  // Units for a context (one unit); 0 when the arena is full.
  uint32_t AllocContext();
  // A block of the size class; 0 when the arena is full.
  uint32_t AllocUnits(unsigned size_class);
  // Moves or trims a block to fewer units; returns where it now is.
  uint32_t ShrinkBlock(uint32_t block, unsigned old_units, unsigned new_units);
  // Moves a block of `units` to a free one higher up when it sits just
  // above the text; returns where it now is.
  uint32_t MoveBlockUp(uint32_t block, unsigned units);
  void FreeUnits(uint32_t block, unsigned units) { PushFree(block, UnitsClass(units)); }
  void FreeBlock(uint32_t block, unsigned size_class) { PushFree(block, size_class); }
  // Frees one unit; at the bottom of the units it gives it back to the text.
  void FreeUnitToText(uint32_t unit);
  // Gives the free blocks just above the text back to it.
  void GiveFreeUnitsToText();
  uint32_t UsedMemory() const;

  static unsigned UnitsClass(unsigned units) { return kTables.units_class[units - 1]; }
  static unsigned ClassUnits(unsigned size_class) { return kTables.class_units[size_class]; }

  uint32_t text = 0;             // next byte of text
  uint32_t units_start = 0;      // lowest unit in use, above the text
  uint32_t merge_countdown = 0;  // allocations left before free blocks are merged

 private:
  SubAllocator(RawBuffer<uint8_t> owned, uint32_t size)
      : owned_(std::move(owned)), memory_(owned_.data()), size_(size) {}

  void PushFree(uint32_t node, unsigned size_class);
  uint32_t PopFree(unsigned size_class);
  void FreeTail(uint32_t block, unsigned old_class, unsigned new_class);
  void PushFreeRun(uint32_t block, uint32_t units);
  void MergeFreeBlocks();
  uint32_t ChainFreeBlocks();
  uint32_t AllocUnitsElsewhere(unsigned size_class);
  void Unlist(unsigned size_class, uint32_t count);

  RawBuffer<uint8_t> owned_;  // from this thread's block cache
  uint8_t* memory_;
  uint32_t size_;
  uint32_t lo_unit_ = 0;  // contexts and statistics grow up from here...
  uint32_t hi_unit_ = 0;  // ...and contexts down from here
  std::array<uint32_t, kSizeClasses> free_list_{};
  std::array<uint32_t, kSizeClasses> free_blocks_{};
};

}  // namespace unzip::codecs::ppmd8
