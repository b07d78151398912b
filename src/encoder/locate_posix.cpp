#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "encoder/locate.h"

namespace vorelda {
namespace {

std::string SelfPath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

EncoderLocation LocateEncoder() { return LocateEncoderFor(FolderOf(SelfPath())); }

EncoderLocation LocateEncoderFor(const std::string& programFolder) {
  EncoderLocation where;
  where.programFolder = programFolder;
  where.imageName = "mencoder";

  // The package keeps its encoder in bin/../lib/vorelda, and a tree moved
  // elsewhere still finds it there. It comes before the folder's own, which
  // for an installed program is /usr/bin and may hold Debian's mencoder.
  const std::string candidates[] = {
      FolderOf(programFolder) + "/lib/vorelda/mencoder",
      programFolder + "/mencoder",
  };
  where.encoderPath = "mencoder";
  for (const std::string& path : candidates) {
    if (IsExecutableFile(path)) {
      where.encoderPath = path;
      break;
    }
  }
  return where;
}

FileFacts ProbeFile(const std::string& path) {
  FileFacts facts;
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return facts;
  facts.bytes = static_cast<uint64_t>(st.st_size);
  facts.state = facts.bytes > 0 ? FileState::HasData : FileState::Empty;
  return facts;
}

}  // namespace vorelda
