#include "encoder/probe.h"

namespace vorelda {
namespace {

constexpr char kSync = 0x47;
// Fewer packets than this can line up by chance; a real stream gives dozens.
constexpr size_t kMinPackets = 5;

// Whether every stride-th byte from `first` on is a sync byte, for at least
// kMinPackets packets.
bool SyncedFrom(std::string_view head, size_t first, size_t stride) {
  size_t packets = 0;
  for (size_t at = first; at < head.size(); at += stride, ++packets) {
    if (head[at] != kSync) return false;
  }
  return packets >= kMinPackets;
}

bool HasPacketsOf(std::string_view head, size_t stride) {
  for (size_t first = 0; first < stride && first < head.size(); ++first) {
    if (SyncedFrom(head, first, stride)) return true;
  }
  return false;
}

}  // namespace

bool IsTransportStream(std::string_view head) {
  return HasPacketsOf(head, 188) || HasPacketsOf(head, 192);
}

}  // namespace vorelda
