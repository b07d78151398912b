/*
 * Reads each name of a WM_DROPFILES handle as UTF-16 and tests it on disk. It then converts the
 * name to UTF-8 and hands the list to the shared filter.
 */
#include "window/drop_win32.h"

#include <vector>

#include "window/drop.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

// The index-th name of the drop, of any length.
std::wstring DroppedName(HDROP drop, UINT index) {
  UINT length = DragQueryFileW(drop, index, nullptr, 0);
  if (length == 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  // The length leaves out the terminator, so the buffer gets one more wchar, and got is clamped in
  // case it differs.
  UINT got = DragQueryFileW(drop, index, buffer.data(), length + 1);
  return std::wstring(buffer.data(), got <= length ? got : length);
}

// A name the file functions take even past MAX_PATH.
std::wstring ForFileCalls(const std::wstring& name) {
  // Short names and names that already have the prefix pass unchanged. For example,
  // \\server\share\x past MAX_PATH becomes \\?\UNC\server\share\x.
  if (name.size() < MAX_PATH || name.compare(0, 4, L"\\\\?\\") == 0) return name;
  if (name.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + name.substr(2);
  return L"\\\\?\\" + name;
}

bool IsFile(const std::wstring& name) {
  DWORD attributes = GetFileAttributesW(ForFileCalls(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::vector<std::string> DroppedInputs(HDROP drop) {
  std::vector<DropItem> items;
  // Index 0xFFFFFFFF asks for the count of names instead of a name.
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring name = DroppedName(drop, i);
    DropItem item;
    item.name = Narrow(name);
    item.isFile = !name.empty() && IsFile(name);
    items.push_back(item);
  }
  return DroppedInputs(items);
}

}  // namespace vorelda
