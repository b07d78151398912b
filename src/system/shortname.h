// What the system says about a path that a byte-character command line may
// have to carry in its short (8.3) form. Tests put a fake in its place.
#pragma once

#include <string>

namespace vorelda {

enum class ShortName {
  Found,    // the short form is there
  Missing,  // no such file or folder
  None,     // the volume keeps no short name for it, or it cannot be read
};

class FileNames {
 public:
  virtual ~FileNames() = default;

  // Whether the command line can carry the path exactly as it is.
  virtual bool Carries(const std::string& path) = 0;

  // The short form of an existing file or folder, into *shortPath.
  virtual ShortName ShortForm(const std::string& path, std::string* shortPath) = 0;

  // Makes an empty file where there is nothing yet. False when something is
  // there already or nothing can be made.
  virtual bool CreateEmpty(const std::string& path) = 0;

  // Removes the file if it holds no bytes.
  virtual void RemoveIfEmpty(const std::string& path) = 0;
};

}  // namespace vorelda
