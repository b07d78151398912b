// The files an Open dialog returned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorelda {

// The full paths in a dialog's result: one path, or a folder and the names
// in it, each text ended by a NUL (the list of a multiple choice). A
// cancel (the one NUL) or an empty result gives none. A name is joined to
// its folder with the folder's own separator: "/" for a folder that starts
// with one, "\" otherwise.
std::vector<std::string> ChosenFiles(std::string_view result);

}  // namespace vorelda
