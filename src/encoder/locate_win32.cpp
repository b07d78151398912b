// The encoder beside the running program, on Windows.
#include <windows.h>

#include <vector>

#include "encoder/locate.h"
#include "system/handle_win32.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

// The full path of the running executable.
std::wstring ModulePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

EncoderLocation LocateEncoder() {
  std::string path = Narrow(ModulePath());
  size_t slash = path.find_last_of("\\/");
  EncoderLocation where;
  where.programFolder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  where.encoderPath = where.programFolder + "\\mencoder.exe";
  where.imageName = "mencoder.exe";
  return where;
}

FileFacts ProbeFile(const std::string& path) {
  FileFacts facts;
  if (path.empty()) return facts;
  WIN32_FILE_ATTRIBUTE_DATA data;
  ZeroMemory(&data, sizeof(data));
  if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) return facts;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return facts;
  facts.bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  facts.state = facts.bytes > 0 ? FileState::HasData : FileState::Empty;
  return facts;
}

std::string ReadHead(const std::string& path, size_t maxBytes) {
  if (path.empty()) return {};
  // Shared in every way, so that a file another program is still writing,
  // or about to rename, can be looked at.
  ScopedHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid() || GetFileType(file.Get()) != FILE_TYPE_DISK) return {};
  std::string head(maxBytes, '\0');
  size_t got = 0;
  while (got < maxBytes) {
    DWORD n = 0;
    if (!ReadFile(file.Get(), &head[got], static_cast<DWORD>(maxBytes - got), &n, nullptr) || n == 0)
      break;
    got += n;
  }
  head.resize(got);
  return head;
}

}  // namespace vorelda
