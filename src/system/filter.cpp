/*
 * Reads a filter line into description and pattern entries and turns them into name filters.
 * SplitFilter cuts the line at each "|" into pieces and pairs them. SplitPatterns splits the
 * second of each pair at ";". NameFilters builds one label per entry, so "Videos|*.avi;
 * *.flv|All|*.*|" gives "Videos (*.avi *.flv)" and "All (*)".
 */
#include "system/filter.h"

namespace vorelda {
namespace {

// A text of blanks only gives an empty view, which SplitPatterns then drops.
std::string_view Trim(std::string_view s) {
  const char* blanks = " \t";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

// "*.avi; *.flv" -> {"*.avi", "*.flv"}
std::vector<std::string> SplitPatterns(std::string_view text) {
  std::vector<std::string> patterns;
  while (true) {
    size_t semi = text.find(';');
    // When no ';' is left, substr(0, npos) takes the rest of the text, and the loop ends after it.
    std::string_view one = Trim(text.substr(0, semi));
    if (!one.empty()) patterns.emplace_back(one);
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return patterns;
}

}  // namespace

std::vector<FilterEntry> SplitFilter(std::string_view filter) {
  std::vector<std::string_view> pieces;
  while (!filter.empty()) {
    size_t bar = filter.find('|');
    std::string_view piece = filter.substr(0, bar);
    // "A||B|*.b" stops after "A", just as the Windows dialog stops its list there.
    if (piece.empty()) break;  // an empty text ends the list
    pieces.push_back(piece);
    if (bar == std::string_view::npos) break;
    filter.remove_prefix(bar + 1);
  }

  std::vector<FilterEntry> entries;
  // Pieces are taken in pairs, so an odd last piece, a description without a pattern, is left out.
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    FilterEntry entry;
    entry.description = std::string(pieces[i]);
    entry.patterns = SplitPatterns(pieces[i + 1]);
    if (entry.patterns.empty()) continue;  // blanks only: nothing to match
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::string> NameFilters(std::string_view filter) {
  std::vector<std::string> names;
  for (const FilterEntry& entry : SplitFilter(filter)) {
    std::string name = entry.description + " (";
    for (size_t i = 0; i < entry.patterns.size(); ++i) {
      if (i > 0) name += ' ';
      name += entry.patterns[i] == "*.*" ? std::string("*") : entry.patterns[i];
    }
    name += ')';
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace vorelda
