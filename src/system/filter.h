// The file-type list of the Open and Save As dialogs, written in one line as
// descriptions and patterns in turn, each followed by "|":
//   "Videos|*.avi;*.flv|All files|*.*|"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorelda {

struct FilterEntry {
  std::string description;
  std::vector<std::string> patterns;  // "*.avi", "*.flv"
};

// The entries of a filter line, read the way the Windows dialog reads the
// list: it ends at the first empty text, and a description without a
// pattern after it is dropped. The final "|" may be left out.
std::vector<FilterEntry> SplitFilter(std::string_view filter);

// The same entries as name filters of the form "Videos (*.avi *.flv)".
// "*.*" becomes "*", which on Windows means every file as well.
std::vector<std::string> NameFilters(std::string_view filter);

}  // namespace vorelda
