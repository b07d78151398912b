// A file system with short names, for the path mapping and the controller:
// the command line carries plain ASCII only, as a code page that lacks the
// names' characters would.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "system/shortname.h"

namespace vorelda::testing {

class FakeNames : public FileNames {
 public:
  struct File {
    std::string shortForm;  // empty: the volume keeps none, so the long name comes back
    uint64_t bytes = 0;
  };
  std::map<std::string, File> files;
  bool canCreate = true;           // the output's folder takes new files
  std::string shortFormOfNew = "C:\\V\\NEW~1.MP3";  // empty: none
  std::vector<std::string> created;
  std::vector<std::string> removed;

  bool Carries(const std::string& path) override {
    return std::all_of(path.begin(), path.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }
  ShortName ShortForm(const std::string& path, std::string* shortPath) override {
    auto it = files.find(path);
    if (it == files.end()) return ShortName::Missing;
    *shortPath = it->second.shortForm.empty() ? path : it->second.shortForm;
    return ShortName::Found;
  }
  bool CreateEmpty(const std::string& path) override {
    if (!canCreate || files.count(path)) return false;
    files[path] = {shortFormOfNew, 0};
    created.push_back(path);
    return true;
  }
  void RemoveIfEmpty(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end() || it->second.bytes != 0) return;
    files.erase(it);
    removed.push_back(path);
  }
};

}  // namespace vorelda::testing
