// The 16-bit CRC the MP3 information tag uses for its own bytes and for the
// audio behind it: polynomial 0x8005, bits taken lowest first, starting at 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorelda {

// Continues crc over size more bytes; start with 0.
uint16_t Crc16(uint16_t crc, const void* data, size_t size);

}  // namespace vorelda
