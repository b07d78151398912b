// The file work behind giving an MP3 its header: reading the encoder's
// file, writing a new one beside it and putting the new one in its place in
// one step.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vorelda {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Up to size bytes: the count read, 0 at the end, -1 on an error.
  virtual long Read(char* buffer, long size) = 0;
};

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  virtual bool Write(const char* data, size_t size) = 0;
  // Puts everything written on the disk and closes the file.
  virtual bool Commit() = 0;
};

class Mp3Files {
 public:
  virtual ~Mp3Files() = default;
  // A regular file, for reading; null when it cannot be read.
  virtual std::unique_ptr<ByteReader> Open(const std::string& path) = 0;
  // A new, empty file in the folder of path, with a name of its own, which
  // *temp receives; null when none can be made there.
  virtual std::unique_ptr<ByteWriter> CreateBeside(const std::string& path, std::string* temp) = 0;
  // Puts temp in the place of path in one step; false leaves both as they
  // were.
  virtual bool Replace(const std::string& temp, const std::string& path) = 0;
  virtual void Remove(const std::string& temp) = 0;
};

// The platform's files.
std::unique_ptr<Mp3Files> NewMp3Files();

}  // namespace vorelda
