// Any bytes the encoder writes, cut into chunks anywhere: cleaning, the
// progress scanner and the reading of the last words never crash, and no NUL
// reaches what is kept or shown.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "encoder/chunk.h"
#include "encoder/lastwords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cut = 1 + data[0] % 64;  // chunk size from the first byte
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  vorelda::ProgressScanner scanner;
  while (!rest.empty()) {
    std::string_view chunk = rest.substr(0, cut);
    rest.remove_prefix(chunk.size());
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
  std::string all = vorelda::StripNuls(std::string_view(reinterpret_cast<const char*>(data), size));
  vorelda::ReadEncoderWords(all);
  std::string lines = vorelda::LastLines(all, 10);
  if (lines.size() > all.size()) abort();
  if (lines.find("Pos:") != std::string::npos) abort();
  return 0;
}
