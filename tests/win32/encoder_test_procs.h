// Processes and files for the encoder tests: copies of the stand-in encoder
// in a scratch folder, processes started and ended by the tests.
#pragma once

#include <windows.h>

#include <string>

#include "encoder/child.h"
#include "system/handle_win32.h"

namespace vorelda::testing {

// The folder of the running test exe, where fake_mencoder.exe lies too.
std::string TestBinFolder();
std::string FakeEncoderPath();

// A fresh folder under the temporary folder, removed with its files.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  // Copies the stand-in encoder here under the given name; returns the path.
  std::string CopyFake(const std::string& name) const;

 private:
  std::string path_;
};

struct Started {
  DWORD pid = 0;
  ScopedHandle process;
};

// Starts "exe" args as a child of this process, hidden, inheriting nothing.
Started StartProcess(const std::string& exe, const std::string& args);

// Whether the process is still running after waiting up to ms for its end.
bool StillRunning(HANDLE process, DWORD ms);

// Ends a process by id and waits for it; silent if it has gone already.
void EndProcessId(DWORD pid);

// Ends every process started by this one, and what those started, while
// their parents are still around.
void EndDescendants();

// Reads a started child's output until its pipe ends, at most readSize bytes
// a read, for up to `seconds`. False if the pipe had not ended by then or a
// read that was promised output returned none.
bool ReadUntilEnded(Child& child, long readSize, int seconds, std::string* got);

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

// Sets an environment variable of this process (an empty value removes it).
void SetEnv(const char* name, const std::string& value);

}  // namespace vorelda::testing
