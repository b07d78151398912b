// The encoder beside the running program, on Windows.
#include <windows.h>

#include <vector>

#include "encoder/locate.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

// The full path of the running executable.
std::wstring ModulePath() {
  // GetModuleFileNameW returns the buffer's full size when it truncates, so the buffer doubles
  // from MAX_PATH until the path fits. It gives up at 32768 wide characters and returns empty, as
  // it does on failure.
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
  // Either separator may end the folder. With neither, the folder is empty and the encoder path
  // becomes "\mencoder.exe".
  size_t slash = path.find_last_of("\\/");
  return LocateEncoderFor(slash == std::string::npos ? std::string() : path.substr(0, slash));
}

EncoderLocation LocateEncoderFor(const std::string& programFolder) {
  EncoderLocation where;
  where.programFolder = programFolder;
  where.encoderPath = programFolder + "\\mencoder.exe";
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
  // The size arrives as two 32-bit halves. A missing path, failed lookup or directory leaves the
  // state Missing with zero bytes.
  facts.bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  facts.state = facts.bytes > 0 ? FileState::HasData : FileState::Empty;
  return facts;
}

}  // namespace vorelda
