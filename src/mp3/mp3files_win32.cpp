// The header writer's files on Windows.
#include <windows.h>

#include <vector>

#include "mp3/mp3files.h"
#include "system/handle_win32.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

class HandleReader : public ByteReader {
 public:
  explicit HandleReader(ScopedHandle file) : file_(std::move(file)) {}
  long Read(char* buffer, long size) override {
    DWORD got = 0;
    if (!ReadFile(file_.Get(), buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return static_cast<long>(got);
  }

 private:
  ScopedHandle file_;
};

class HandleWriter : public ByteWriter {
 public:
  explicit HandleWriter(ScopedHandle file) : file_(std::move(file)) {}
  bool Write(const char* data, size_t size) override {
    while (size > 0) {
      DWORD wrote = 0;
      DWORD piece = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
      if (!WriteFile(file_.Get(), data, piece, &wrote, nullptr) || wrote == 0) return false;
      data += wrote;
      size -= wrote;
    }
    return true;
  }
  bool Commit() override {
    bool ok = FlushFileBuffers(file_.Get()) != FALSE;
    ok = CloseHandle(file_.Release()) != FALSE && ok;
    return ok;
  }

 private:
  ScopedHandle file_;
};

// The folder part of a path, or "." when it has none.
std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  if (slash == 0 || path[slash - 1] == L':') return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

class Win32Mp3Files : public Mp3Files {
 public:
  std::unique_ptr<ByteReader> Open(const std::string& path) override {
    // The encoder may still hold the file open for writing: a run's length
    // is read while it writes.
    ScopedHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) return nullptr;
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) return nullptr;
    return std::make_unique<HandleReader>(std::move(file));
  }

  std::unique_ptr<ByteWriter> CreateBeside(const std::string& path, std::string* temp) override {
    const std::wstring wide = Widen(path);
    // A file marked read-only is not replaced (Windows refuses to, Wine
    // does not).
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
      return nullptr;
    std::vector<wchar_t> name(MAX_PATH + 1);
    // Makes the file under a name no other file has, in the output's folder.
    if (GetTempFileNameW(FolderOf(wide).c_str(), L"vor", 0, name.data()) == 0) return nullptr;
    *temp = Narrow(name.data());
    ScopedHandle file(CreateFileW(name.data(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) {
      DeleteFileW(name.data());
      return nullptr;
    }
    return std::make_unique<HandleWriter>(std::move(file));
  }

  bool Replace(const std::string& temp, const std::string& path) override {
    return MoveFileExW(Widen(temp).c_str(), Widen(path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  }

  void Remove(const std::string& temp) override {
    if (!temp.empty()) DeleteFileW(Widen(temp).c_str());
  }
};

}  // namespace

std::unique_ptr<Mp3Files> NewMp3Files() { return std::make_unique<Win32Mp3Files>(); }

}  // namespace vorelda
