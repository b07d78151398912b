#include "mp3/infoheader.h"

#include <algorithm>
#include <vector>

#include "mp3/mp3length.h"

namespace vorelda {
namespace {

constexpr long kBufferBytes = 64 * 1024;

}  // namespace

HeaderResult AddInfoHeader(Mp3Files& files, const std::string& path, const EncoderTag& encoder,
                           uint64_t keepFrames) {
  // First pass: are these clean frames, and what the header must say.
  FrameScanner scanner(keepFrames);
  if (!ScanFile(files, path, scanner)) return HeaderResult::ReadFailed;
  StreamFacts stream;
  switch (scanner.Finish(&stream)) {
    case StreamVerdict::Clean:
      break;
    case StreamVerdict::HasHeader:
      return HeaderResult::HasHeader;
    default:
      return HeaderResult::NotCleanAudio;
  }
  const std::string frame = InfoFrame(stream, encoder);
  if (frame.empty()) return HeaderResult::NotCleanAudio;

  // Second pass: the header, then the same bytes again, into a new file.
  std::string temp;
  std::unique_ptr<ByteWriter> out = files.CreateBeside(path, &temp);
  if (!out) return HeaderResult::WriteFailed;
  HeaderResult result = HeaderResult::Written;
  if (!out->Write(frame.data(), frame.size())) result = HeaderResult::WriteFailed;
  if (result == HeaderResult::Written) {
    std::vector<char> buffer(kBufferBytes);
    std::unique_ptr<ByteReader> in = files.Open(path);
    uint64_t copied = 0;
    // A cut file takes the frames it keeps; a whole one all there is, to
    // see that it did not grow.
    const uint64_t wanted = stream.frames < keepFrames ? UINT64_MAX : stream.bytes;
    while (in && result == HeaderResult::Written && copied < wanted) {
      const long want = static_cast<long>(std::min<uint64_t>(kBufferBytes, wanted - copied));
      long n = in->Read(buffer.data(), want);
      if (n <= 0) break;
      copied += static_cast<uint64_t>(n);
      if (!out->Write(buffer.data(), static_cast<size_t>(n))) result = HeaderResult::WriteFailed;
    }
    // The file must not have changed between the passes.
    if (result == HeaderResult::Written && copied != stream.bytes)
      result = HeaderResult::ReadFailed;
  }
  if (result == HeaderResult::Written && !out->Commit()) result = HeaderResult::WriteFailed;
  out.reset();
  if (result == HeaderResult::Written && !files.Replace(temp, path))
    result = HeaderResult::ReplaceFailed;
  if (result != HeaderResult::Written) files.Remove(temp);
  return result;
}

}  // namespace vorelda
