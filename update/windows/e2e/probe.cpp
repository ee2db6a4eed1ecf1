// The end-to-end test's eyes inside the wine prefix. Commands:
//   probe launch FILE     runs the command line held in FILE (UTF-8) exactly
//                         as given, waits for it, exits with its exit code
//   probe watch           the visible top-level windows and their children's
//                         texts (read through WM_GETTEXT) as one JSON line,
//                         again at each change, until it is stopped
//   probe resources EXE   the icon, manifest and version resources of EXE
// Output is ASCII JSON: every other character is written as \uXXXX.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (const wchar_t c : text) {
    if (c == L'"' || c == L'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      // Six characters and the terminator fit, since a Windows wchar_t never needs more than four
      // hex digits.
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  out += '"';
  return out;
}

// Whole, however long: a box may name a path of 32,000 characters.
std::wstring WindowText(HWND window) {
  // Asks by message because GetWindowText does not fetch the text of a control in another process.
  // The timeouts keep a hung window from blocking the probe for good.
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
  // WM_GETTEXT counts the terminator in the buffer size but not in its answer: a text of 5 needs 6
  // here and is cut back to 5 below.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 2000, &copied);
  text.resize(copied);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::string Rect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  std::ostringstream out;
  out << "[" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "]";
  return out.str();
}

// Leaves the JSON object open, without its closing brace, so that AddTopLevel can append the
// children or the control id before closing it.
std::string Describe(HWND window) {
  std::ostringstream out;
  out << "{\"handle\":" << reinterpret_cast<uintptr_t>(window)
      << ",\"class\":" << Json(ClassOf(window)) << ",\"title\":" << Json(WindowText(window))
      << ",\"rect\":" << Rect(window) << ",\"style\":" << GetWindowLongW(window, GWL_STYLE)
      << ",\"exstyle\":" << GetWindowLongW(window, GWL_EXSTYLE);
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  RECT client{};
  GetClientRect(window, &client);
  out << ",\"client\":[" << client.right << "," << client.bottom << "]";
  return out.str();
}

BOOL CALLBACK AddChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

// Appends one JSON object per visible top-level window to the list.
BOOL CALLBACK AddTopLevel(HWND window, LPARAM list) {
  if (!IsWindowVisible(window)) return TRUE;
  std::vector<HWND> children;
  // EnumChildWindows also walks the children of children, so the list is flat and holds every
  // descendant, hidden ones included. Returning TRUE from the callbacks keeps an enumeration
  // going.
  EnumChildWindows(window, AddChild, reinterpret_cast<LPARAM>(&children));
  std::ostringstream line;
  line << Describe(window) << ",\"children\":[";
  for (size_t i = 0; i < children.size(); ++i) {
    if (i != 0) line << ",";
    line << Describe(children[i]) << ",\"id\":" << GetDlgCtrlID(children[i]) << "}";
  }
  line << "]}";
  reinterpret_cast<std::vector<std::string>*>(list)->push_back(line.str());
  return TRUE;
}

// Prints the visible windows as one JSON list each time they change.
[[noreturn]] void Watch() {
  // Starts empty, which no snapshot equals, so the first one is printed even when it is just "[]".
  std::string last;
  for (;;) {
    std::vector<std::string> windows;
    EnumWindows(AddTopLevel, reinterpret_cast<LPARAM>(&windows));
    std::string snapshot = "[";
    for (size_t i = 0; i < windows.size(); ++i) {
      if (i != 0) snapshot += ",";
      snapshot += windows[i];
    }
    snapshot += "]";
    if (snapshot != last) {
      std::printf("%s\n", snapshot.c_str());
      // Output to a pipe is buffered; without the flush a reader would not see a change when it
      // happens.
      std::fflush(stdout);
      last = snapshot;
    }
    // Changes are found by polling, so a window that comes and goes between two rounds can be
    // missed.
    Sleep(100);
  }
}

std::wstring Wide(const std::string& bytes) {
  // The first call only measures. With an explicit byte count no terminator is included, so the
  // size is exactly that of the text; empty input measures 0 and gives an empty string.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
  return text;
}

int Launch(const wchar_t* file) {
  // Binary mode and no trimming: a line break at the end of the file would become part of the
  // command line.
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::wstring command_line = Wide(bytes);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, so it needs the string's own mutable buffer.
  // With no application name, the program is taken from the start of that line.
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    std::printf("{\"launched\":false,\"error\":%lu}\n", GetLastError());
    return 255;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  std::printf("{\"launched\":true,\"exit_code\":%lu}\n", code);
  return 0;
}

BOOL CALLBACK AddIconGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
  reinterpret_cast<std::vector<LPWSTR>*>(list)->push_back(name);
  return FALSE;  // the first group is the file's icon
}

#pragma pack(push, 2)
// Matches the 14-byte entries stored in an icon group. Default packing would pad the struct to 16,
// and every entry after the first would be read from the wrong place: the second starts at byte 20
// (6 + 14), not 22.
struct GroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

std::string IconImages(HMODULE module) {
  std::vector<LPWSTR> groups;
  EnumResourceNamesW(module, RT_GROUP_ICON, AddIconGroup, reinterpret_cast<LONG_PTR>(&groups));
  if (groups.empty()) return "[]";
  const HRSRC found = FindResourceW(module, groups.front(), RT_GROUP_ICON);
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  // The group opens with three WORDs, the third being the number of images; the entries follow at
  // byte 6.
  const WORD count = reinterpret_cast<const WORD*>(data)[2];
  const auto* entries = reinterpret_cast<const GroupEntry*>(data + 6);
  std::ostringstream out;
  out << "[";
  for (WORD i = 0; i < count; ++i) {
    // A group entry holds only the id of its image; the pixels are in a separate RT_ICON resource.
    const HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entries[i].id), RT_ICON);
    const auto* header =
        static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, image)));
    if (i != 0) out << ",";
    // The height in an icon's bitmap header covers the colour rows and the mask rows together, so
    // a 32 by 32 image stores 64 and is reported as 32.
    out << "{\"width\":" << header->biWidth << ",\"height\":" << header->biHeight / 2
        << ",\"bits\":" << header->biBitCount << ",\"bytes\":" << SizeofResource(module, image)
        << "}";
  }
  out << "]";
  return out.str();
}

std::wstring Manifest(HMODULE module) {
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  if (found == nullptr) return L"";
  const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
  // Resource data has no terminator, so its length must come from SizeofResource.
  return Wide(std::string(data, SizeofResource(module, found)));
}

// Gives an empty string when the file has no version block or the name is not in the one string
// table looked up here; strings stored under another table are not found.
std::wstring VersionString(const wchar_t* exe, const wchar_t* name) {
  DWORD ignored = 0;
  std::vector<BYTE> block(GetFileVersionInfoSizeW(exe, &ignored));
  if (block.empty() || !GetFileVersionInfoW(exe, 0, static_cast<DWORD>(block.size()), block.data()))
    return L"";
  wchar_t* value = nullptr;
  UINT length = 0;
  std::wstring path = L"\\StringFileInfo\\040C04B0\\";
  path += name;
  if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
    return L"";
  // The length counts the terminator, so a value of 3 characters reports 4. The pointer leads into
  // the block, so the text is copied out before the block is freed.
  return std::wstring(value, length > 0 ? length - 1 : 0);
}

int Resources(const wchar_t* exe) {
  // Loaded as data, the file is mapped without running any of its code. The module must stay
  // loaded until the icon and manifest have been read from it.
  const HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return 2;
  std::printf("{\"icon\":%s,\"manifest\":%s,\"description\":%s,\"product\":%s}\n",
              IconImages(module).c_str(), Json(Manifest(module)).c_str(),
              Json(VersionString(exe, L"FileDescription")).c_str(),
              Json(VersionString(exe, L"ProductName")).c_str());
  FreeLibrary(module);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetProcessDPIAware();  // rectangles in real pixels, whatever the dpi
  const std::wstring command = argc > 1 ? argv[1] : L"";
  // Stays 2 when the command is unknown or has the wrong number of arguments.
  int result = 2;
  if (command == L"launch" && argc == 3) {
    result = Launch(argv[2]);
  } else if (command == L"watch") {
    Watch();
  } else if (command == L"resources" && argc == 3) {
    result = Resources(argv[2]);
  } else {
    std::fprintf(stderr, "usage: probe launch FILE | watch | resources EXE\n");
  }
  std::fflush(stdout);
  return result;
}
