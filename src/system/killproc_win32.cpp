// Ending a child process by its image name, through a toolhelp snapshot.
#include <windows.h>
#include <tlhelp32.h>

#include <cstddef>

#include "system/handle_win32.h"
#include "system/killproc.h"
#include "system/text_win32.h"

// The build defines UNICODE, which maps these names to the wide-character
// functions; the byte-character ones are wanted here.
#undef Process32First
#undef Process32Next

namespace vorelda {
namespace {

// The byte-character process entry with a longer name field than the
// system's declaration; dwSize tells the toolhelp functions how much room
// there is.
struct ProcessEntry {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  CHAR szExeFile[1024];
};

static_assert(sizeof(ProcessEntry) == 1060, "the entry size handed to the toolhelp functions");
static_assert(offsetof(ProcessEntry, szExeFile) == offsetof(tagPROCESSENTRY32, szExeFile),
              "the same layout as the system's entry");

std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// The entry's image name, up to its first NUL, as wide text.
std::wstring ImageName(const ProcessEntry& entry) {
  size_t n = 0;
  while (n < sizeof(entry.szExeFile) && entry.szExeFile[n] != '\0') ++n;
  return Widen(FromAnsi(std::string_view(entry.szExeFile, n)));
}

}  // namespace

void KillProc(const std::string& exeName) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return;

  const std::wstring wanted = Lower(Widen(exeName));
  const DWORD self = GetCurrentProcessId();

  ProcessEntry entry;
  ZeroMemory(&entry, sizeof(entry));
  entry.dwSize = sizeof(entry);
  tagPROCESSENTRY32* record = reinterpret_cast<tagPROCESSENTRY32*>(&entry);
  if (!Process32First(snapshot.Get(), record)) return;

  do {
    // Only a process this program started: an encoder that something else
    // runs is none of our business.
    if (entry.th32ParentProcessID == self && Lower(ImageName(entry)) == wanted) {
      ScopedHandle process(OpenProcess(PROCESS_TERMINATE, TRUE, entry.th32ProcessID));
      if (process.Valid()) TerminateProcess(process.Get(), 0);
      return;
    }
  } while (Process32Next(snapshot.Get(), record));
}

}  // namespace vorelda
