// Any bytes the encoder writes, cut into chunks anywhere: cleaning, the
// progress scanner, the summary spotter, the run log and the reading of the
// last words never crash, no NUL reaches what is kept or shown, and the
// summary is spotted whatever the cuts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "encoder/chunk.h"
#include "encoder/lastwords.h"
#include "encoder/runlog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cut = 1 + data[0] % 64;  // chunk size from the first byte
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  vorelda::ProgressScanner scanner;
  vorelda::SummarySpotter summary;
  vorelda::RunLog log;
  bool spotted = false;
  while (!rest.empty()) {
    std::string_view chunk = rest.substr(0, cut);
    rest.remove_prefix(chunk.size());
    // The run drops NUL bytes in its own buffer: the same bytes as a copy.
    std::string buffer(chunk);
    const std::string_view nulFree = vorelda::DropNuls(buffer.data(), buffer.size());
    if (nulFree != vorelda::StripNuls(chunk)) abort();
    spotted = summary.Feed(nulFree);
    log.Feed(nulFree);
    std::string clean = vorelda::CleanChunk(chunk);
    if (clean.find('\0') != std::string::npos) abort();
    if (!clean.empty() && (clean.front() == ' ' || clean.back() == ' ')) abort();
    if (auto progress = scanner.Feed(vorelda::StripNuls(chunk))) {
      if (progress->find(')') != std::string::npos) abort();
      if (progress->find('\0') != std::string::npos) abort();
      if (progress->size() > 256) abort();
      if (auto seconds = scanner.Seconds()) {
        std::string clip = vorelda::ClipProgress(*seconds, 10);
        if (clip.size() < 3 || clip.size() > 4) abort();
      }
    }
  }
  std::string all =
      vorelda::StripNuls(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  // The summary's first words are seen however the reads cut them.
  const bool inAll = all.find("Video stream:") != std::string::npos ||
                     all.find("Audio stream:") != std::string::npos;
  if (spotted != inAll) abort();
  if (log.Text().find('\0') != std::string::npos) abort();
  vorelda::ReadEncoderWords(all);
  std::string lines = vorelda::LastLines(all, 10);
  if (lines.size() > all.size()) abort();
  if (lines.find("Pos:") != std::string::npos) abort();
  return 0;
}
