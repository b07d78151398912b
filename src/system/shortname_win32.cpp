// Short names from the file system. A name the ANSI code page cannot hold
// reaches a program started with CreateProcessA only as its short form,
// which is plain ASCII where the volume keeps one.
#include "system/shortname_win32.h"

#include <windows.h>

#include <vector>

#include "system/handle_win32.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

class Win32Names : public FileNames {
 public:
  bool Carries(const std::string& path) override {
    std::string ansi;
    return ToAnsiExact(path, &ansi);
  }

  ShortName ShortForm(const std::string& path, std::string* shortPath) override {
    shortPath->clear();
    const std::wstring wide = Widen(path);
    if (wide.empty()) return ShortName::Missing;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      DWORD n = GetShortPathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ShortName::Missing;
        return ShortName::None;
      }
      if (n < buffer.size()) {
        *shortPath = Narrow(std::wstring_view(buffer.data(), n));
        return ShortName::Found;
      }
      buffer.resize(n);  // n counts the terminator when the buffer was short
    }
  }

  bool CreateEmpty(const std::string& path) override {
    // CREATE_NEW: a file that is there already, the user's, is never opened.
    ScopedHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.Valid();
  }

  void RemoveIfEmpty(const std::string& path) override {
    const std::wstring wide = Widen(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ZeroMemory(&data, sizeof(data));
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return;
    if (data.nFileSizeHigh != 0 || data.nFileSizeLow != 0) return;
    // An encoder just ended may hold the file for a moment longer.
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (DeleteFileW(wide.c_str())) return;
      DWORD error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return;
      Sleep(50);
    }
  }
};

}  // namespace

FileNames& Win32FileNames() {
  static Win32Names names;
  return names;
}

}  // namespace vorelda
