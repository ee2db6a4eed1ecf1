/*
 * Turns a text manifest into a list of entries in file order, skipping empty lines; the first
 * malformed line throws, so a caller gets the complete list or none.
 */
#include "manifest.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace floor_bench {

std::vector<Entry> ReadManifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<Entry> entries;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    Entry entry;
    // Extraction stops right at the tab after the size, which the check below consumes.
    fields >> entry.method >> entry.offset >> entry.compressed >> entry.size;
    // The name is the rest after one tab: it may hold spaces.
    if (!fields || fields.get() != '\t' || !std::getline(fields, entry.name) ||
        entry.name.empty()) {
      throw std::runtime_error("bad manifest line: " + line);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace floor_bench
