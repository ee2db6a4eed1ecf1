// The three phases of the floor. Each takes buffers already allocated and
// touched, so that it times its own work and not the kernel's page faults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "manifest.h"

namespace floor_bench {

// Reads the whole file into `into` (sized to the file) with read(2).
void ReadWhole(const std::string& path, std::vector<uint8_t>& into);

// Inflates (or copies, when stored) every entry of `archive` into `out` at
// `starts[i]`, on `threads` threads taking the largest entries first.
// Throws on a corrupt entry or a method other than stored and deflate.
void InflateAll(const std::vector<uint8_t>& archive, const std::vector<Entry>& entries,
                const std::vector<uint64_t>& starts, std::vector<uint8_t>& out, int threads);

// Creates the folders of every entry under `root`, then writes each entry's
// bytes to its file (open, write, close) on `threads` threads.
void WriteAll(const std::string& root, const std::vector<Entry>& entries,
              const std::vector<uint64_t>& starts, const std::vector<uint8_t>& out, int threads);

}  // namespace floor_bench
