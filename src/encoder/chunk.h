// Cleaning the encoder's output chunks and finding its progress in them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorelda {

// The chunk without NUL bytes.
std::string StripNuls(std::string_view bytes);

// Drops the NUL bytes of the buffer where it lies, moving the rest up; the
// bytes left, as a view of the buffer.
std::string_view DropNuls(char* bytes, size_t size);

// The text without leading and trailing blanks (the blank only: tabs, CR
// and LF stay).
std::string TrimBlanks(std::string_view text);

// The chunk without NUL bytes and without leading and trailing blanks.
std::string CleanChunk(std::string_view bytes);

// Finds the progress text, what stands between "f (" and the next ")".
// Fed the NUL-free chunks in order, it reports the first complete progress
// text of each chunk; a progress text split between two chunks is reported
// with the chunk that completes it. Only the unfinished end of a chunk is
// kept for the next one.
class ProgressScanner {
 public:
  std::optional<std::string> Feed(std::string_view nulFreeChunk);

  // The "Pos:" seconds on the status line of the progress text Feed last
  // reported, when that line had them.
  std::optional<double> Seconds() const;

  // The newest complete progress text fed so far: the last of its chunk,
  // where Feed reports the first.
  const std::string& Latest() const { return latest_; }

 private:
  std::string text_;  // the unfinished status line, or the tail that may start one; then
                      // the chunk after it while a chunk is scanned
  bool hasSeconds_ = false;
  std::string secondsText_;  // those seconds as written, read when asked for
  std::string latest_;
};

// The status line for a progress text: "正在转换, 已转换" + progress + ".".
std::string ProgressStatus(const std::string& progress);

// The progress text of a clip: the share of the clip's length the encoder
// has reached, whole, at most 100, as the encoder writes its own (" 4%").
std::string ClipProgress(double seconds, double clipLength);

}  // namespace vorelda
