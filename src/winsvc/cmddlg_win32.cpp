// The Open and Save As dialogs of the Windows common dialog library, called
// through the byte-character functions with the record in its 76-byte form.
#include "winsvc/cmddlg.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "winsvc/text_win32.h"

namespace vorelda {
namespace {

constexpr DWORD kBufferChars = 255;  // nMaxFile and nMaxFileTitle
// The record up to lpTemplateName, without the later additions.
constexpr DWORD kRecordSize = offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR);
static_assert(kRecordSize == 76, "the record ends at lpTemplateName");

std::string Cancelled() { return std::string(1, '\0'); }

// A zero-filled buffer of `chars` plus a terminator, starting with `text`.
std::vector<char> Buffer(const std::string& text, DWORD chars) {
  std::vector<char> buffer(chars + 1, '\0');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), chars), buffer.begin());
  return buffer;
}

// "Videos|*.avi|All|*.*|" as the dialog wants it: each text ended by a NUL
// and the list by one more. The bars are replaced before the conversion, as
// the second byte of a double-byte character may have the value of "|".
std::vector<char> FilterList(const std::string& filter) {
  std::string withNuls = filter;
  std::replace(withNuls.begin(), withNuls.end(), '|', '\0');
  std::string ansi = ToAnsi(withNuls);
  std::vector<char> list(ansi.begin(), ansi.end());
  list.push_back('\0');
  list.push_back('\0');
  return list;
}

// The first 255 characters of the file name in the ANSI code page. Where a
// character takes two bytes, fewer characters fit: the text is cut at the
// last whole character within 255 bytes.
std::string InitialFileName(const std::string& fileName) {
  std::wstring wide = Widen(fileName);
  if (wide.size() > kBufferChars) {
    size_t cut = kBufferChars;
    if (IS_HIGH_SURROGATE(wide[cut - 1])) --cut;
    wide.resize(cut);
  }
  std::string ansi = ToAnsi(Narrow(wide));
  size_t whole = 0;
  while (whole < ansi.size()) {
    size_t step = IsDBCSLeadByte(static_cast<BYTE>(ansi[whole])) ? 2 : 1;
    if (whole + step > kBufferChars) break;
    whole += step;
  }
  ansi.resize(std::min(whole, ansi.size()));
  return ansi;
}

std::string CurrentDirectoryAnsi() {
  DWORD size = GetCurrentDirectoryA(0, nullptr);
  if (size == 0) return {};
  std::string dir(size, '\0');
  DWORD written = GetCurrentDirectoryA(size, &dir[0]);
  if (written == 0 || written >= size) return {};
  dir.resize(written);
  return dir;
}

std::string ShowDialog(int16_t dlgType, const std::optional<std::string>& dialogTitle,
                       const std::optional<std::string>& filter, int32_t filterIndex,
                       int32_t flags, const std::optional<std::string>& initialDir,
                       const std::optional<std::string>& fileName, intptr_t hwnd) {
  std::string folder = initialDir && !initialDir->empty() ? ToAnsi(*initialDir)
                                                          : CurrentDirectoryAnsi();
  std::string title = dialogTitle ? ToAnsi(*dialogTitle) : std::string();
  std::vector<char> filterList = filter ? FilterList(*filter) : std::vector<char>();
  std::vector<char> file = Buffer(fileName ? InitialFileName(*fileName) : std::string(),
                                  kBufferChars);
  std::vector<char> fileTitle = Buffer(std::string(), kBufferChars);
  static const char kNoExtension[] = "";

  OPENFILENAMEA ofn;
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
  ofn.nMaxFile = kBufferChars;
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

  BOOL chosen = dlgType != 0 ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  if (!chosen) return Cancelled();
  // The buffer ends with a NUL the dialog never overwrites.
  return FromAnsi(file.data());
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
