// What the first bytes of an input tell about its container.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorelda {

// How many bytes of the input the checks below want to see.
inline constexpr size_t kProbeBytes = 8192;

// Whether the bytes are those of an MPEG transport stream: 188-byte packets,
// or the 192-byte packets of camcorder files (a 4-byte time code before
// each), every one starting with the sync byte 0x47. The first packet may be
// cut short.
bool IsTransportStream(std::string_view head);

}  // namespace vorelda
