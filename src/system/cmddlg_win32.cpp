// The Open and Save As dialogs of the Windows common dialog library, called
// through the wide-character functions with the record in its 76-byte form:
// a name the ANSI code page lacks comes back whole.
#include "system/cmddlg.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <vector>

#include "system/text_win32.h"

namespace vorelda {
namespace {

constexpr DWORD kBufferChars = 255;  // nMaxFile and nMaxFileTitle
// nMaxFile when several files may be chosen: the folder and every name.
constexpr DWORD kListChars = 32767;
// The record up to lpTemplateName, without the later additions.
constexpr DWORD kRecordSize = offsetof(OPENFILENAMEW, lpTemplateName) + sizeof(LPCWSTR);
static_assert(kRecordSize == 76, "the record ends at lpTemplateName");

std::string Cancelled() { return std::string(1, '\0'); }

// A zero-filled buffer of `chars` plus a terminator, starting with `text`.
std::vector<wchar_t> Buffer(const std::wstring& text, DWORD chars) {
  std::vector<wchar_t> buffer(chars + 1, L'\0');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), chars), buffer.begin());
  return buffer;
}

// "Videos|*.avi|All|*.*|" as the dialog wants it: each text ended by a NUL
// and the list by one more.
std::vector<wchar_t> FilterList(const std::string& filter) {
  std::wstring wide = Widen(filter);
  std::replace(wide.begin(), wide.end(), L'|', L'\0');
  std::vector<wchar_t> list(wide.begin(), wide.end());
  list.push_back(L'\0');
  list.push_back(L'\0');
  return list;
}

// The first 255 characters of the file name, never half of a character
// that takes two of them (a surrogate pair).
std::wstring InitialFileName(const std::string& fileName) {
  std::wstring wide = Widen(fileName);
  if (wide.size() > kBufferChars) {
    size_t cut = kBufferChars;
    if (IS_HIGH_SURROGATE(wide[cut - 1])) --cut;
    wide.resize(cut);
  }
  return wide;
}

std::wstring CurrentDirectory() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring dir(size, L'\0');
  DWORD written = GetCurrentDirectoryW(size, &dir[0]);
  if (written == 0 || written >= size) return {};
  dir.resize(written);
  return dir;
}

std::string ShowDialog(int16_t dlgType, const std::optional<std::string>& dialogTitle,
                       const std::optional<std::string>& filter, int32_t filterIndex,
                       int32_t flags, const std::optional<std::string>& initialDir,
                       const std::optional<std::string>& fileName, intptr_t hwnd) {
  std::wstring folder = initialDir && !initialDir->empty() ? Widen(*initialDir)
                                                           : CurrentDirectory();
  std::wstring title = dialogTitle ? Widen(*dialogTitle) : std::wstring();
  std::vector<wchar_t> filterList = filter ? FilterList(*filter) : std::vector<wchar_t>();
  const bool several = (flags & kDlgAllowMultiSelect) != 0;
  const DWORD fileChars = several ? kListChars : kBufferChars;
  std::vector<wchar_t> file = Buffer(fileName ? InitialFileName(*fileName) : std::wstring(),
                                     fileChars);
  std::vector<wchar_t> fileTitle = Buffer(std::wstring(), kBufferChars);
  static const wchar_t kNoExtension[] = L"";

  OPENFILENAMEW ofn;
  ZeroMemory(&ofn, sizeof(ofn));
  ofn.lStructSize = kRecordSize;
  ofn.hwndOwner = reinterpret_cast<HWND>(hwnd);
  ofn.hInstance = nullptr;
  ofn.lpstrFilter = filter ? filterList.data() : nullptr;
  // No buffer for a pattern the user types: nothing reads it back, and
  // Wine's dialog reads past such a buffer now and then.
  ofn.lpstrCustomFilter = nullptr;
  ofn.nMaxCustFilter = 0;
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = fileChars;
  ofn.lpstrFileTitle = fileTitle.data();
  ofn.nMaxFileTitle = kBufferChars;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = dialogTitle ? title.c_str() : nullptr;
  ofn.Flags = static_cast<DWORD>(flags);
  ofn.nFileOffset = 0;
  ofn.nFileExtension = 0;
  ofn.lpstrDefExt = kNoExtension;
  ofn.lCustData = 0;
  ofn.lpfnHook = nullptr;
  ofn.lpTemplateName = nullptr;

  BOOL chosen = dlgType != 0 ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
  if (!chosen) return Cancelled();
  // The buffer ends with a NUL the dialog never overwrites.
  if (!several) return Narrow(file.data());
  // Explorer's list of several: the folder and each name, each ended by a
  // NUL, and one more NUL after the last.
  std::string list;
  for (const wchar_t* text = file.data(); *text != L'\0'; text += wcslen(text) + 1) {
    list += Narrow(text);
    list += '\0';
  }
  // One file comes back as its path alone, as without the option.
  if (!list.empty() && list.find('\0') == list.size() - 1) list.pop_back();
  return list;
}

}  // namespace

std::string CmdDlg(int16_t dlgType, const std::optional<std::string>& dialogTitle,
                   const std::optional<std::string>& filter, int32_t filterIndex,
                   int32_t flags, const std::optional<std::string>& initialDir,
                   const std::optional<std::string>& fileName, intptr_t hwnd) {
  try {
    return ShowDialog(dlgType, dialogTitle, filter, filterIndex, flags, initialDir, fileName,
                      hwnd);
  } catch (...) {
    return std::string();  // out of memory: no path was chosen
  }
}

}  // namespace vorelda
