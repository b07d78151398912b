#include "mp3/crc16.h"

#include <array>

namespace vorelda {
namespace {

// 0x8005 with its bits reversed, for the lowest-bit-first form.
constexpr uint16_t kReversedPoly = 0xA001;

// kTables[0][b] is the CRC of the byte b; kTables[k][b] that of b followed
// by k zero bytes, so eight bytes can be taken in one step.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeTables() {
  std::array<std::array<uint16_t, 256>, 8> tables{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ kReversedPoly) : static_cast<uint16_t>(c >> 1);
    tables[0][i] = c;
  }
  for (size_t k = 1; k < 8; ++k)
    for (unsigned i = 0; i < 256; ++i)
      tables[k][i] =
          static_cast<uint16_t>((tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF]);
  return tables;
}

constexpr std::array<std::array<uint16_t, 256>, 8> kTables = MakeTables();

}  // namespace

uint16_t Crc16(uint16_t crc, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  const auto& t = kTables;
  // A whole file passes through here: eight bytes a step, then the rest one
  // by one.
  for (; size >= 8; size -= 8, p += 8) {
    const unsigned low = (crc ^ p[0]) & 0xFF;
    const unsigned high = ((crc >> 8) ^ p[1]) & 0xFF;
    crc = static_cast<uint16_t>(t[7][low] ^ t[6][high] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  }
  for (; size > 0; --size, ++p) crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ *p) & 0xFF]);
  return crc;
}

}  // namespace vorelda
