#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/password_dialog.h"
#include "platform/windows/ui_failure.h"

namespace platform {
namespace {

constexpr WORD kTextId = 100;
constexpr WORD kEditId = 101;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kButtonClass = 0x0080;

struct Box {  // in dialog units
  short x, y, width, height;
};

// A dialog template laid out in memory: a header, then DWORD-aligned items.
class DialogTemplate {
 public:
  DialogTemplate(const std::wstring& title, short width, short height) {
    DLGTEMPLATE header{};
    header.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    header.cx = width;
    header.cy = height;
    Append(&header, sizeof(header));
    Words({0, 0});  // no menu, the standard dialog class
    Text(title);
    Words({8});
    Text(L"MS Shell Dlg");
  }

  void Item(WORD class_atom, WORD id, DWORD style, Box box, const std::wstring& text) {
    Align();
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = box.x;
    item.y = box.y;
    item.cx = box.width;
    item.cy = box.height;
    item.id = id;
    Append(&item, sizeof(item));
    Words({0xFFFF, class_atom});
    Text(text);
    Words({0});  // no creation data
    ++items_;
    std::memcpy(words_.data() + offsetof(DLGTEMPLATE, cdit) / sizeof(WORD), &items_,
                sizeof(items_));
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Append(const void* data, size_t bytes) {
    const auto* begin = static_cast<const WORD*>(data);
    words_.insert(words_.end(), begin, begin + bytes / sizeof(WORD));
  }
  void Words(std::initializer_list<WORD> words) { words_.insert(words_.end(), words); }
  void Text(const std::wstring& text) {
    words_.insert(words_.end(), text.begin(), text.end());
    words_.push_back(0);
  }
  void Align() {
    if (words_.size() % 2 != 0) words_.push_back(0);
  }

  // std::vector's storage is suitably aligned for the DWORD fields.
  std::vector<WORD> words_;
  WORD items_ = 0;
};

// Replaces the edit's text with filler of the same length before emptying
// it, so the control's own buffer keeps no copy of the password.
void WipeEdit(HWND edit, int length) {
  std::wstring filler(static_cast<size_t>(length), L'*');
  SetWindowTextW(edit, filler.c_str());
  SetWindowTextW(edit, L"");
}

std::wstring ReadAndWipe(HWND dialog) {
  const HWND edit = GetDlgItem(dialog, kEditId);
  const int length = GetWindowTextLengthW(edit);
  std::wstring answer(static_cast<size_t>(length) + 1, L'\0');
  answer.resize(static_cast<size_t>(GetWindowTextW(edit, answer.data(), length + 1)));
  WipeEdit(edit, length);
  return answer;
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetForegroundWindow(dialog);
      SetFocus(GetDlgItem(dialog, kEditId));
      return FALSE;  // focus set by hand
    case WM_COMMAND: {
      const WORD command = LOWORD(wparam);
      if (command == IDOK) {
        *reinterpret_cast<std::wstring*>(GetWindowLongPtrW(dialog, DWLP_USER)) =
            ReadAndWipe(dialog);
      }
      if (command == IDOK || command == IDCANCEL) {  // Escape and close come as IDCANCEL
        if (command == IDCANCEL) {
          const HWND edit = GetDlgItem(dialog, kEditId);
          WipeEdit(edit, GetWindowTextLengthW(edit));
        }
        EndDialog(dialog, command);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

DialogTemplate PasswordTemplate(const PasswordPromptRequest& request) {
  DialogTemplate dialog(request.title, 186, 62);
  dialog.Item(kStaticClass, kTextId, SS_LEFT | SS_NOPREFIX, {7, 7, 172, 9}, request.text);
  dialog.Item(kEditClass, kEditId, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
              {7, 19, 172, 12}, L"");
  dialog.Item(kButtonClass, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, {75, 40, 50, 14}, L"OK");
  dialog.Item(kButtonClass, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, {129, 40, 50, 14}, L"Annuler");
  return dialog;
}

}  // namespace

std::wstring ShowPasswordDialog(const PasswordPromptRequest& request) {
  const DialogTemplate dialog = PasswordTemplate(request);
  std::wstring answer;
  // Owned by the thread's active window (the banner) so that it stays
  // disabled while the prompt is open.
  const INT_PTR result =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), GetActiveWindow(),
                              PasswordProc, reinterpret_cast<LPARAM>(&answer));
  if (result == -1) throw LastErrorFailure("ShowPasswordDialog");
  if (result != IDOK) answer.clear();
  return answer;
}

}  // namespace platform
