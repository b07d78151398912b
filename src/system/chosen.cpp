/*
 * Splits a dialog's result into its NUL-ended texts, stopping at the first empty one, and joins
 * every text after the first to the folder the first one names.
 */
#include "system/chosen.h"

namespace vorelda {

std::vector<std::string> ChosenFiles(std::string_view result) {
  std::vector<std::string> texts;
  size_t at = 0;
  while (at < result.size()) {
    size_t end = result.find('\0', at);
    if (end == std::string_view::npos) end = result.size();
    if (end == at) break;  // an empty text ends the list
    texts.emplace_back(result.substr(at, end - at));
    at = end + 1;
  }
  // A single text is already a whole path and is returned as it is.
  if (texts.size() <= 1) return texts;

  const std::string folder = texts.front();
  // "/home/me" gets "/" between folder and name; "C:\dir" or any other folder gets "\".
  const char separator = folder.front() == '/' ? '/' : '\\';
  const bool ended = folder.back() == '/' || folder.back() == '\\';
  std::vector<std::string> files;
  for (size_t i = 1; i < texts.size(); ++i)
    files.push_back(ended ? folder + texts[i] : folder + separator + texts[i]);
  return files;
}

}  // namespace vorelda
