// Another program holding a file of the installation open, as a running
// Nimbal or a virus scanner would:
//   hold_file PATH none|read|delete
// opens PATH for reading with that sharing (none: share mode 0; read:
// FILE_SHARE_READ; delete: read, write and delete shared), prints "held"
// and keeps it open until its standard input ends. Exit code 2 when the
// file cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

bool ShareMode(const wchar_t* name, DWORD& mode) {
  if (std::wcscmp(name, L"none") == 0) {
    mode = 0;
  } else if (std::wcscmp(name, L"read") == 0) {
    mode = FILE_SHARE_READ;
  } else if (std::wcscmp(name, L"delete") == 0) {
    mode = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  DWORD share = 0;
  if (argc != 3 || !ShareMode(argv[2], share)) {
    std::fputs("usage: hold_file PATH none|read|delete\n", stderr);
    return 1;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open: error %lu\n", GetLastError());
    return 2;
  }
  std::puts("held");
  std::fflush(stdout);
  char buffer[64];
  DWORD got = 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  CloseHandle(file);
  return 0;
}
