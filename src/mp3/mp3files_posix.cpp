/*
 * Puts the MP3 file work on POSIX descriptors. Each reader and writer owns one descriptor and
 * closes it when destroyed, unless Commit already has. CreateBeside makes a uniquely named file in
 * path's folder with path's permission bits. After Commit, Replace renames it over path, which
 * takes the place of path in one step because both sit in the same folder.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "mp3/mp3files.h"

namespace vorelda {
namespace {

class FdReader : public ByteReader {
 public:
  explicit FdReader(int fd) : fd_(fd) {}
  ~FdReader() override { close(fd_); }
  long Read(char* buffer, long size) override {
    for (;;) {
      ssize_t n = read(fd_, buffer, static_cast<size_t>(size));
      if (n >= 0) return static_cast<long>(n);
      // An interrupted read is tried again; any other error gives -1.
      if (errno != EINTR) return -1;
    }
  }

 private:
  int fd_;
};

class FdWriter : public ByteWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  ~FdWriter() override {
    if (fd_ >= 0) close(fd_);
  }
  bool Write(const char* data, size_t size) override {
    while (size > 0) {
      ssize_t n = write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes counts as failure, so the loop cannot spin.
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool Commit() override {
    bool ok = fsync(fd_) == 0;
    // The descriptor is closed even when fsync failed; -1 keeps the destructor from closing it
    // twice.
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
};

class PosixMp3Files : public Mp3Files {
 public:
  std::unique_ptr<ByteReader> Open(const std::string& path) override {
    // Not through a link (the new file would replace the link, not what it
    // points to), and never waiting on a pipe or device.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return nullptr;
    }
    // Cleared once the file is known to be regular: the flag only kept open from waiting.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<FdReader>(fd);
  }

  std::unique_ptr<ByteWriter> CreateBeside(const std::string& path, std::string* temp) override {
    struct stat st;
    // path must exist; its mode is copied to the new file below.
    if (lstat(path.c_str(), &st) != 0) return nullptr;
    std::string name = path + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // mkostemp replaces the six X's with a suffix no existing file has, writing into the buffer,
    // which is why it is a mutable copy.
    int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    *temp = buffer.data();
    // The new file gets the old one's permissions, which mkstemp narrows.
    if (fchmod(fd, st.st_mode & 07777) != 0) {
      close(fd);
      // The made file is removed, as the caller gets no writer to clean up after.
      unlink(temp->c_str());
      return nullptr;
    }
    return std::make_unique<FdWriter>(fd);
  }

  bool Replace(const std::string& temp, const std::string& path) override {
    return std::rename(temp.c_str(), path.c_str()) == 0;
  }

  void Remove(const std::string& temp) override {
    // An empty name means no file was made, so nothing is unlinked.
    if (!temp.empty()) unlink(temp.c_str());
  }
};

}  // namespace

std::unique_ptr<Mp3Files> NewMp3Files() { return std::make_unique<PosixMp3Files>(); }

}  // namespace vorelda
