#include "password_file.h"

#include <array>
#include <filesystem>
#include <fstream>

#include "environment/secret_wipe.h"

namespace nimbal_unzip {
namespace {

using StreamBuffer = std::array<char, 4096>;

// Appends without letting a reallocation give back a copy that was not wiped.
void AppendSecret(std::string& line, char c) {
  if (line.size() == line.capacity()) {
    std::string larger;
    larger.reserve(2 * line.capacity() + 1);
    larger = line;
    unzip::WipeSecret(line);
    line.swap(larger);
  }
  line.push_back(c);
}

// The stream reads through `buffer`, which the caller wipes.
bool ReadFirstLine(const std::wstring& path, StreamBuffer& buffer, std::string& line) {
  std::ifstream file;
  file.rdbuf()->pubsetbuf(buffer.data(), buffer.size());  // before open, or it is ignored
  file.open(std::filesystem::path(path), std::ios::binary);
  if (!file) return false;
  for (char c; file.get(c) && c != '\r' && c != '\n';) AppendSecret(line, c);
  return !file.bad();
}

}  // namespace

bool ReadPasswordFile(const std::wstring& path, std::string& line) {
  StreamBuffer buffer;
  const bool read = ReadFirstLine(path, buffer, line);
  unzip::WipeSecret(buffer.data(), buffer.size());
  if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
  unzip::WipeSpareCapacity(line);
  if (!read) unzip::WipeSecret(line);
  return read;
}

}  // namespace nimbal_unzip
