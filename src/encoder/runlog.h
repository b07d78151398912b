// The encoder's lines worth keeping from a whole run, in bounded memory:
// warnings, errors and the summary, without its progress and per-frame
// notes.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vorelda {

// Whether a line is noise a person need not read: blank, a status line (or
// the end of one), or a per-frame note such as "1 duplicate frame(s)!".
bool IsNoiseLine(std::string_view line);

class RunLog {
 public:
  // Keeps the first headLines lines and the newest tailLines, each cut to
  // lineBytes; a line that repeats the one before is counted, not kept again.
  explicit RunLog(size_t headLines = 64, size_t tailLines = 64, size_t lineBytes = 400);

  // The output in order as it came, NUL bytes already dropped. Each line is
  // judged once, when its end has come; only an unfinished one is copied.
  void Feed(std::string_view chunk);

  // The kept lines joined by line feeds, with the unfinished last line; a
  // repeated line ends with its count, "(共N次)", and "…" stands where
  // lines were left out.
  std::string Text() const;

 private:
  struct Kept {
    std::string line;
    size_t count = 1;
  };
  void Keep(std::string_view line);

  size_t headLines_;
  size_t tailLines_;
  size_t lineBytes_;
  std::string carry_;  // the line not yet ended
  std::vector<Kept> head_;
  std::deque<Kept> tail_;
  bool dropped_ = false;  // lines between head_ and tail_ were let go
};

}  // namespace vorelda
