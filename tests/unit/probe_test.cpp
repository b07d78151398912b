#include "encoder/probe.h"

#include <gtest/gtest.h>

#include <string>

namespace vorelda {
namespace {

// `count` packets of `size` bytes, each starting with `lead` bytes of time
// code and then the sync byte; the first `cut` bytes dropped.
std::string Packets(size_t size, size_t lead, size_t count, size_t cut = 0) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    std::string packet(size, '\x11');
    packet[lead] = '\x47';
    bytes += packet;
  }
  return bytes.substr(cut);
}

// Bytes that run through every value, 0x47 among them, without a stride.
std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

TEST(IsTransportStream, FindsSyncBytesAtPacketStrides) {
  struct Case {
    const char* name;
    std::string head;
    bool stream;
  };
  std::string broken = Packets(188, 0, 40);
  broken[188 * 20] = '\x00';
  const Case cases[] = {
      {"188-byte packets", Packets(188, 0, 43), true},
      {"192-byte packets behind a time code", Packets(192, 4, 42), true},
      {"a cut first packet", Packets(188, 0, 43, 100), true},
      {"the head ends inside a packet", Packets(188, 0, 43).substr(0, 8000), true},
      {"five packets are enough", Packets(188, 0, 5).substr(0, 188 * 4 + 1), true},
      {"four are not", Packets(188, 0, 4), false},
      {"a lost sync byte", broken, false},
      {"204-byte packets", Packets(204, 0, 40), false},
      {"empty", "", false},
      // Other containers: FLV, MPEG program stream, MP4.
      {"FLV", std::string("FLV\x01\x05\0\0\0\x09", 9) + Noise(4000), false},
      {"MPEG-PS", std::string("\0\0\x01\xba\x44", 5) + Noise(8000), false},
      {"MP4", std::string("\0\0\0\x20" "ftypisom", 12) + std::string(4000, '\0'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTransportStream(c.head), c.stream) << c.name;
}

}  // namespace
}  // namespace vorelda
