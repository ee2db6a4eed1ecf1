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
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    Text(title);
    Word(8);  // point size of the font
    Text(L"MS Shell Dlg");
  }

  void Item(WORD class_atom, WORD id, DWORD style, Box box, const std::wstring& text) {
    while (bytes_.size() % sizeof(DWORD) != 0) bytes_.push_back(0);
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = box.x;
    item.y = box.y;
    item.cx = box.width;
    item.cy = box.height;
    item.id = id;
    Append(&item, sizeof(item));
    Word(0xFFFF);  // a predefined class, by its atom
    Word(class_atom);
    Text(text);
    Word(0);  // no creation data
    ++items_;
    std::memcpy(bytes_.data() + offsetof(DLGTEMPLATE, cdit), &items_, sizeof(items_));
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

 private:
  void Append(const void* data, size_t size) {
    const size_t at = bytes_.size();
    bytes_.resize(at + size);
    std::memcpy(bytes_.data() + at, data, size);
  }
  void Word(WORD word) { Append(&word, sizeof(word)); }
  void Text(const std::wstring& text) { Append(text.c_str(), (text.size() + 1) * sizeof(wchar_t)); }

  // Storage from operator new is aligned enough for the DWORD fields.
  std::vector<BYTE> bytes_;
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
