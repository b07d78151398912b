#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

EncoderLocation LocateEncoder() {
  EncoderLocation where;
  where.programFolder = FolderOf(SelfPath());
  where.imageName = "mencoder";

  // The project's own encoder: beside the program (a build tree, an unpacked
  // folder), then where the package keeps it (bin/../lib/vorelda), so a
  // tree moved elsewhere still finds its own; else the one on PATH.
  const std::string candidates[] = {
      where.programFolder + "/mencoder",
      FolderOf(where.programFolder) + "/lib/vorelda/mencoder",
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

std::string ReadHead(const std::string& path, size_t maxBytes) {
  // Not blocking: a named pipe given as the input must not stall the window.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {};
  std::string head;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    head.resize(maxBytes);
    size_t got = 0;
    while (got < maxBytes) {
      ssize_t n = read(fd, &head[got], maxBytes - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    head.resize(got);
  }
  close(fd);
  return head;
}

}  // namespace vorelda
