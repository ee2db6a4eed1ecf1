// bench_bare_loop MANIFEST DEST
// Creates under DEST (an empty folder) the folders and files that MANIFEST
// lists, one thread, plain Win32 calls: CreateDirectoryW per folder, then
// CreateFileW, WriteFile of the file's size in zero bytes, CloseHandle per
// file. MANIFEST is UTF-8, one line each: "D<TAB>path" (parents first) or
// "F<TAB>size<TAB>path", with '/' between names. Prints the seconds it took
// after reading the manifest, "loop_s=…".
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& utf8) {
  int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

struct Item {
  bool folder = false;
  unsigned long long size = 0;
  std::wstring path;
};

bool ReadManifest(const char* path, const std::wstring& root, std::vector<Item>& items) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 3 || line[1] != '\t') continue;
    Item item;
    item.folder = line[0] == 'D';
    std::string rest = line.substr(2);
    if (!item.folder) {
      size_t tab = rest.find('\t');
      if (tab == std::string::npos) return false;
      item.size = std::stoull(rest.substr(0, tab));
      rest = rest.substr(tab + 1);
    }
    item.path = root + L"\\" + Wide(rest);
    items.push_back(std::move(item));
  }
  return true;
}

bool WriteOne(const Item& item, const std::vector<char>& zeros) {
  HANDLE file = CreateFileW(item.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned long long left = item.size;
  bool ok = true;
  while (ok && left > 0) {
    DWORD step = static_cast<DWORD>(left < zeros.size() ? left : zeros.size());
    DWORD wrote = 0;
    ok = WriteFile(file, zeros.data(), step, &wrote, nullptr) && wrote == step;
    left -= wrote;
  }
  return CloseHandle(file) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_bare_loop MANIFEST DEST\n");
    return 2;
  }
  std::vector<Item> items;
  if (!ReadManifest(argv[1], Wide(argv[2]), items)) {
    std::fprintf(stderr, "cannot read the manifest %s\n", argv[1]);
    return 1;
  }
  std::vector<char> zeros(1 << 20, 0);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (const Item& item : items) {
    bool ok =
        item.folder ? CreateDirectoryW(item.path.c_str(), nullptr) != 0 : WriteOne(item, zeros);
    if (!ok) {
      std::fprintf(stderr, "failed on an item (error %lu)\n", GetLastError());
      return 1;
    }
  }
  QueryPerformanceCounter(&end);
  std::printf("loop_s=%.4f\n",
              static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart);
  return 0;
}
