/*
 * Splits the encoder's output into lines as chunks arrive and keeps a bounded record of the ones
 * worth reading. Feed carries an unfinished line across chunks and passes each finished line to
 * Keep. Keep drops noise, counts a line that repeats the previous kept one, and fills the head
 * first, then a rolling tail. Text joins head, gap mark, tail and the unfinished line.
 */
#include "encoder/runlog.h"

namespace vorelda {
namespace {

bool Has(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

}  // namespace

bool IsNoiseLine(std::string_view line) {
  if (line.find_first_not_of(" \t") == std::string_view::npos) return true;
  // A status line, or the end of one: "Pos:", or a frame count "f (" together with "fps".
  if (Has(line, "Pos:") || (Has(line, "f (") && Has(line, "fps"))) return true;
  // Notes the encoder writes for single frames, hundreds in a long run.
  return Has(line, "duplicate frame(s)!") || Has(line, "Skipping frame!");
}

RunLog::RunLog(size_t headLines, size_t tailLines, size_t lineBytes)
    : headLines_(headLines), tailLines_(tailLines), lineBytes_(lineBytes) {}

void RunLog::Feed(std::string_view chunk) {
  const char* const end = chunk.data() + chunk.size();
  const char* at = chunk.data();
  while (at != end) {
    const char* stop = at;
    while (stop != end && *stop != '\r' && *stop != '\n') ++stop;
    const std::string_view part(at, static_cast<size_t>(stop - at));
    if (stop == end) {
      // Unfinished: kept until its end comes, cut to lineBytes_.
      if (carry_.size() < lineBytes_) carry_.append(part.substr(0, lineBytes_ - carry_.size()));
      return;
    }
    // A line that began and ended in this chunk is read where it lies.
    if (carry_.empty()) {
      Keep(part.substr(0, lineBytes_));
    } else {
      if (carry_.size() < lineBytes_) carry_.append(part.substr(0, lineBytes_ - carry_.size()));
      Keep(carry_);
      carry_.clear();
    }
    at = stop + 1;
  }
}

void RunLog::Keep(std::string_view line) {
  if (IsNoiseLine(line)) return;
  // The previous kept line is the newest in tail_, else the last in head_, so a repeat across the
  // boundary is counted too.
  Kept* last = !tail_.empty() ? &tail_.back() : !head_.empty() ? &head_.back() : nullptr;
  if (last && last->line == line) {
    ++last->count;
    return;
  }
  if (head_.size() < headLines_) {
    head_.push_back({std::string(line)});
    return;
  }
  tail_.push_back({std::string(line)});
  // Past tailLines_, the oldest tail line is let go, and Text marks the gap.
  if (tail_.size() > tailLines_) {
    tail_.pop_front();
    dropped_ = true;
  }
}

std::string RunLog::Text() const {
  std::string out;
  auto add = [&](const std::string& line, size_t count) {
    if (!out.empty()) out += '\n';
    out += line;
    if (count > 1) out += " (共" + std::to_string(count) + "次)";
  };
  for (const Kept& k : head_) add(k.line, k.count);
  if (dropped_) add("…", 1);
  for (const Kept& k : tail_) add(k.line, k.count);
  // An empty carry_ is blank, hence noise, so no trailing empty line is added.
  if (!IsNoiseLine(carry_)) add(carry_, 1);
  return out;
}

}  // namespace vorelda
