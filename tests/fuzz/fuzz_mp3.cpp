// Any bytes as the encoder's MP3, read in pieces of any size: the frame
// reader never crashes, and where it takes the bytes for clean audio the
// header written for them is a frame of their kind that the reader then
// recognises, with a seek table that never runs backwards.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mp3/mp3frames.h"
#include "mp3/xing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 97;  // piece size from the first byte
  const char* bytes = reinterpret_cast<const char*>(data) + 1;
  const size_t length = size - 1;

  vorelda::FrameScanner scanner;
  for (size_t at = 0; at < length; at += piece)
    scanner.Feed(bytes + at, length - at < piece ? length - at : piece);
  vorelda::StreamFacts facts;
  if (scanner.Finish(&facts) != vorelda::StreamVerdict::Clean) return 0;
  if (facts.bytes != length || facts.frames == 0) abort();
  for (size_t i = 1; i < facts.seekOffsets.size(); ++i)
    if (facts.seekOffsets[i] < facts.seekOffsets[i - 1] || facts.seekOffsets[i] >= length) abort();

  vorelda::EncoderTag tag{"LAME3.100", 576, 4095};
  const std::string frame = vorelda::InfoFrame(facts, tag);
  if (frame.size() < 4) abort();
  auto header = vorelda::ReadFrameHeader(reinterpret_cast<const uint8_t*>(frame.data()));
  if (!header || static_cast<size_t>(header->bytes) != frame.size()) abort();
  if (header->sampleRate != facts.first.sampleRate || header->mono != facts.first.mono) abort();

  vorelda::FrameScanner again;
  again.Feed(frame.data(), frame.size());
  again.Feed(bytes, length);
  vorelda::StreamFacts ignored;
  if (again.Finish(&ignored) != vorelda::StreamVerdict::HasHeader) abort();
  return 0;
}
