// Any text typed into the clip fields: reading never crashes, and whatever
// is read is written back in a form that reads as the same value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "encoder/cmdline.h"
#include "encoder/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  double value = vorelda::ReadNumber(text);
  std::string written = vorelda::WriteNumber(value);
  if (written.empty() || written.find_first_not_of("-0123456789.") != std::string::npos) abort();
  double back = vorelda::ReadNumber(written);
  if (std::isfinite(value)) {
    double scale = std::max(1.0, std::fabs(value));
    if (std::fabs(back - value) > scale * 1e-14 && std::fabs(value) > 1e-300) abort();
  }
  vorelda::EncoderJob job{"in", "out", 1, text, text};
  std::string line = vorelda::MakeCmdLine("C:\\t", job);
  if (line.find("inf") != std::string::npos || line.find("nan") != std::string::npos) abort();
  return 0;
}
