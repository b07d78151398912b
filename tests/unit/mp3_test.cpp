// The MPEG audio frame reader, the information header written from what it
// read, and the file work that puts the header in front of the frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mp3/crc16.h"
#include "mp3/infoheader.h"
#include "mp3/mp3length.h"
#include "mp3/mp3frames.h"
#include "mp3/xing.h"

namespace vorelda {
namespace {

// One Layer III frame with the header bytes b1 b2 b3 after the sync byte and
// a filler for the rest, the size the header gives.
std::string Frame(uint8_t b1, uint8_t b2, uint8_t b3, char fill = '\x11') {
  // The four header bytes go to ReadFrameHeader for the frame's size; a header it rejects comes
  // back as those four bytes alone, not a frame.
  const uint8_t h[4] = {0xFF, b1, b2, b3};
  std::optional<FrameHeader> header = ReadFrameHeader(h);
  if (!header) return std::string(reinterpret_cast<const char*>(h), 4);
  std::string frame(static_cast<size_t>(header->bytes), fill);
  // The filler makes the string header->bytes long, and replace puts the header back over its
  // first four bytes.
  frame.replace(0, 4, reinterpret_cast<const char*>(h), 4);
  return frame;
}

// MPEG-1, 44.1 kHz, joint stereo: 128 kbit/s (417 bytes) and 160 kbit/s
// (522 bytes).
const std::string k128 = Frame(0xFB, 0x90, 0x64);
// Sizes follow 144 * bitrate / sample rate, rounded down: 144 * 160000 / 44100 = 522.4 gives 522,
// and at 128 kbit/s 417.96 gives 417.
const std::string k160 = Frame(0xFB, 0xA0, 0x64);

std::string Repeat(const std::string& s, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += s;
  return all;
}

// Scans the bytes in pieces of the given size.
StreamVerdict Scan(const std::string& bytes, size_t piece, StreamFacts* facts) {
  FrameScanner scanner;
  // The last piece is whatever is left, so 10 bytes in pieces of 3 go in as 3, 3, 3 and 1.
  for (size_t at = 0; at < bytes.size(); at += piece)
    scanner.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
  return scanner.Finish(facts);
}

uint32_t Get32(const std::string& s, size_t at) {
  // Each char passes through uint8_t first, so a byte of 0x80 or more cannot sign-extend into the
  // upper bits; the first byte is the most significant.
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
         static_cast<uint8_t>(s[at + 3]);
}

// After 0xFF, b1 holds the rest of the sync, the version, the layer and the CRC bit. b2 holds the
// bitrate index, the sample rate index and padding, and b3 the channel mode. MPEG-2 and 2.5 use 72
// instead of 144, so 72 * 64000 / 22050 gives 208 and 72 * 8000 / 11025 gives 52.
TEST(Mp3Frames, HeadersOfEveryVersionAndTheOnesThatAreNot) {
  struct Case {
    uint8_t b1, b2, b3;
    bool valid;
    int kbps, rate, bytes, samples;
    bool mono;
  };
  // Each rejected row breaks one field: version bits 01, Layer II, bitrate index 0 or 15, sample
  // rate index 3, or a cleared top bit that breaks the sync.
  const Case cases[] = {
      {0xFB, 0x90, 0x64, true, 128, 44100, 417, 1152, false},  // MPEG-1
      {0xFB, 0x92, 0x64, true, 128, 44100, 418, 1152, false},  // padded
      {0xFA, 0x94, 0xC4, true, 128, 48000, 384, 1152, true},   // CRC-protected, mono
      {0xF3, 0x80, 0x44, true, 64, 22050, 208, 576, false},    // MPEG-2
      {0xE3, 0x10, 0xC0, true, 8, 11025, 52, 576, true},       // MPEG-2.5
      {0xEB, 0x90, 0x64, false, 0, 0, 0, 0, false},            // reserved version
      {0xFD, 0x90, 0x64, false, 0, 0, 0, 0, false},            // Layer II
      {0xFB, 0x00, 0x64, false, 0, 0, 0, 0, false},            // free format
      {0xFB, 0xF0, 0x64, false, 0, 0, 0, 0, false},            // bad bitrate
      {0xFB, 0x9C, 0x64, false, 0, 0, 0, 0, false},            // bad sample rate
      {0x7B, 0x90, 0x64, false, 0, 0, 0, 0, false},            // no sync
  };
  for (const Case& c : cases) {
    const uint8_t bytes[4] = {0xFF, c.b1, c.b2, c.b3};
    std::optional<FrameHeader> h = ReadFrameHeader(bytes);
    SCOPED_TRACE(testing::Message() << std::hex << int(c.b1) << " " << int(c.b2));
    ASSERT_EQ(h.has_value(), c.valid);
    if (!h) continue;
    EXPECT_EQ(h->kbps, c.kbps);
    EXPECT_EQ(h->sampleRate, c.rate);
    EXPECT_EQ(h->bytes, c.bytes);
    EXPECT_EQ(h->samples, c.samples);
    EXPECT_EQ(h->mono, c.mono);
  }
}

TEST(Mp3Frames, StreamsThatAreCleanAndThoseThatAreNot) {
  const std::string three = k128 + k160 + k128;
  struct Case {
    const char* name;
    std::string bytes;
    StreamVerdict verdict;
  };
  // A frame or header cut off at the end gives Truncated. Bytes where no header fits give
  // NotMpegAudio: text, the 128-byte "TAG" block behind frames, a 10-byte ID3 header in front, or
  // a frame whose sample rate or channel mode differs from the first. Xing or Info at offset 36,
  // after the header and 32 bytes of MPEG-1 stereo side information, gives HasHeader.
  const Case cases[] = {
      {"constant rate", Repeat(k128, 3), StreamVerdict::Clean},
      {"variable rate", three, StreamVerdict::Clean},
      {"empty", "", StreamVerdict::Empty},
      {"garbage", "this is no MPEG audio at all, just some text", StreamVerdict::NotMpegAudio},
      {"last frame cut short", three.substr(0, three.size() - 1), StreamVerdict::Truncated},
      {"a header cut short", three + k128.substr(0, 3), StreamVerdict::Truncated},
      {"garbage behind the frames", three + "TAG" + std::string(125, ' '),
       StreamVerdict::NotMpegAudio},
      {"a tag in front", "ID3\x04" + std::string(6, '\0') + three, StreamVerdict::NotMpegAudio},
      {"sample rate changes", k128 + Frame(0xFB, 0x94, 0x64), StreamVerdict::NotMpegAudio},
      {"mono after stereo", k128 + Frame(0xFB, 0x90, 0xC4), StreamVerdict::NotMpegAudio},
      {"Xing header first", k128.substr(0, 36) + "Xing" + k128.substr(40) + three,
       StreamVerdict::HasHeader},
      {"Info header first", k128.substr(0, 36) + "Info" + k128.substr(40) + three,
       StreamVerdict::HasHeader},
  };
  for (const Case& c : cases) {
    // Pieces of 1 and 3 bytes split headers across Feed calls, 500 splits frames, and 1 MiB feeds
    // each stream whole; every split must give the same verdict.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{500}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      StreamFacts facts;
      EXPECT_EQ(Scan(c.bytes, piece, &facts), c.verdict);
    }
  }
  StreamFacts facts;
  ASSERT_EQ(Scan(three, 7, &facts), StreamVerdict::Clean);
  EXPECT_EQ(facts.frames, 3u);
  EXPECT_EQ(facts.bytes, three.size());
  EXPECT_FALSE(facts.constantRate);
  EXPECT_EQ(facts.crc, Crc16(0, three.data(), three.size()));
  // facts is reused, so this also checks that Finish sets constantRate anew, here true for three
  // equal frames.
  ASSERT_EQ(Scan(Repeat(k128, 3), 7, &facts), StreamVerdict::Clean);
  EXPECT_TRUE(facts.constantRate);
}

TEST(Mp3Frames, SeekOffsetsPointAtTheFramesOfEachHundredth) {
  // Frame sizes that follow no pattern, on a short stream (every start
  // kept) and on one long enough that the scanner thins out what it keeps.
  for (int count : {250, 100000}) {
    std::string stream;
    std::vector<uint64_t> starts;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
      // The upper bits are used because the low bits of this generator modulo 2^32 repeat with
      // short periods; roughly a third of the frames become 160 kbit/s.
      seed = seed * 1103515245u + 12345u;
      starts.push_back(stream.size());
      stream += (seed >> 16) % 3 == 0 ? k160 : k128;
    }
    StreamFacts facts;
    ASSERT_EQ(Scan(stream, 65536, &facts), StreamVerdict::Clean);
    for (size_t i = 0; i < 100; ++i) {
      // Hundredth i maps to frame count * i / 100, rounded down: with 250 frames, i = 3 gives
      // frame 7.
      const uint64_t exact = starts[static_cast<size_t>(count) * i / 100];
      const uint64_t got = facts.seekOffsets[i];
      // Below 4096 frames every offset must be exact. Above that, the bound of size / 2048 is an
      // eighth of the table's step of size / 256. For 100000 frames of about 452 bytes on average,
      // that is some 22 KB, about 49 frames.
      if (count < 4096) {
        EXPECT_EQ(got, exact) << i;
      } else {
        // Well inside one step of the header's table (a 256th of the file).
        EXPECT_LT(got > exact ? got - exact : exact - got, stream.size() / 2048) << i;
      }
    }
  }
}

TEST(Mp3Frames, CrcIsTheSixteenBitOneOfTheTag) {
  // 0xBB3D over "123456789" is the check value of the reflected CRC with polynomial 0xA001 that
  // the bitwise lambda spells out. The second line feeds a first result back in as the start
  // value.
  EXPECT_EQ(Crc16(0, "123456789", 9), 0xBB3D);
  // In pieces as in one go.
  EXPECT_EQ(Crc16(Crc16(0, "1234", 4), "56789", 5), 0xBB3D);

  // Against the bit-by-bit definition, on lengths around the eight bytes a
  // step takes and from every alignment, continued from a CRC that is not 0.
  auto bitwise = [](uint16_t crc, const std::string& bytes) {
    // Each byte is XORed into the low end, then each of 8 right shifts XORs in 0xA001 when the bit
    // shifted out was 1.
    for (unsigned char b : bytes) {
      crc ^= b;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
  };
  std::string bytes;
  uint32_t seed = 7;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245u + 12345u;
    // seed >> 23 leaves the top 9 bits and the char cast keeps the low 8 of them, so bytes span
    // the whole range.
    bytes += static_cast<char>(seed >> 23);
  }
  // Starts 1, 3 and 7 leave word alignment, sizes around multiples of 8 leave every kind of
  // remainder, and the start value 0x1D0F is not 0.
  for (size_t from : {0, 1, 3, 7}) {
    for (size_t size : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 255}) {
      EXPECT_EQ(Crc16(0x1D0F, bytes.data() + from, size), bitwise(0x1D0F, bytes.substr(from, size)))
          << "from " << from << ", " << size << " bytes";
    }
  }
}

struct HeaderCase {
  const char* name;
  std::string stream;
  const char* id;
  int kbps;  // of the header frame
};

TEST(InfoFrame, HoldsTheStreamsCountsTableAndTag) {
  // In the 32 kbit/s row the stream's 104-byte frame cannot hold the fields checked below, which
  // reach byte t + 36 = 192 for MPEG-1 stereo. So the header frame is 64 kbit/s, 208 bytes.
  const HeaderCase cases[] = {
      {"constant 128 kbit/s keeps its rate", Repeat(k128, 300), "Info", 128},
      {"variable rate takes the smallest frame", Repeat(k128 + k160, 150), "Xing", 64},
      {"constant 32 kbit/s is too small for it", Repeat(Frame(0xFB, 0x10, 0x64), 300), "Info", 64},
      {"MPEG-2 mono", Repeat(Frame(0xF3, 0x80, 0xC4), 300), "Info", 64},
      {"MPEG-2.5 mono at 8 kbit/s", Repeat(Frame(0xE3, 0x10, 0xC0), 300), "Info", 32},
  };
  EncoderTag tag;
  tag.name = "LAME3.100";
  tag.delay = 576;
  // Delay and padding take 12 bits each in three bytes: 576 >> 4 = 36, then (576 & 15) << 4 | 1000
  // >> 8 = 0 | 3 = 3, then 1000 & 255 = 232.
  tag.padding = 1000;
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFacts facts;
    ASSERT_EQ(Scan(c.stream, 4096, &facts), StreamVerdict::Clean);
    const std::string frame = InfoFrame(facts, tag);
    ASSERT_GE(frame.size(), 4u);

    // A frame of the stream's own kind, its size the one its header gives.
    std::optional<FrameHeader> h = ReadFrameHeader(reinterpret_cast<const uint8_t*>(frame.data()));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kbps, c.kbps);
    EXPECT_EQ(h->sampleRate, facts.first.sampleRate);
    EXPECT_EQ(h->mono, facts.first.mono);
    EXPECT_FALSE(h->crcProtected);
    EXPECT_EQ(static_cast<size_t>(h->bytes), frame.size());

    // x is where the tag id begins: 4 header bytes plus the side information, 32 bytes for MPEG-1
    // stereo giving 36 and 9 for MPEG-2 mono giving 13.
    const size_t x = 4 + static_cast<size_t>(SideInfoBytes(h->mpeg1, h->mono));
    EXPECT_EQ(frame.substr(4, x - 4), std::string(x - 4, '\0'));  // silent side information
    EXPECT_EQ(frame.substr(x, 4), c.id);
    // 0x0F sets the four flags for frame count, byte count, table and quality, the fields that
    // follow in that order.
    EXPECT_EQ(Get32(frame, x + 4), 0x0Fu);
    EXPECT_EQ(Get32(frame, x + 8), facts.frames);  // the audio frames, not the header's
    EXPECT_EQ(Get32(frame, x + 12), facts.bytes + frame.size());
    // Each of the 100 table bytes gives, in 256ths of the file, where that hundredth of the
    // playing time begins, so the bytes may not decrease.
    const std::string toc = frame.substr(x + 16, 100);
    for (size_t i = 1; i < toc.size(); ++i)
      EXPECT_LE(static_cast<uint8_t>(toc[i - 1]), static_cast<uint8_t>(toc[i])) << i;
    // The middle of the playing time is the middle of the file here.
    EXPECT_NEAR(static_cast<uint8_t>(toc[50]), 128, 2);

    // 120 = 4 id + 4 flags + 4 frames + 4 bytes + 100 table + 4 quality.
    const size_t t = x + 120;
    EXPECT_EQ(frame.substr(t, 9), "LAME3.100");
    EXPECT_EQ(static_cast<uint8_t>(frame[t + 21]), 576 >> 4);
    EXPECT_EQ(static_cast<uint8_t>(frame[t + 22]), ((576 & 15) << 4) | (1000 >> 8));
    EXPECT_EQ(static_cast<uint8_t>(frame[t + 23]), 1000 & 255);
    EXPECT_EQ(Get32(frame, t + 28), facts.bytes + frame.size());
    // The top 16 bits hold the audio's CRC; the low 16 hold the CRC of the header frame up to and
    // including that audio CRC.
    EXPECT_EQ(Get32(frame, t + 32) >> 16, facts.crc);
    EXPECT_EQ(Get32(frame, t + 32) & 0xFFFF, Crc16(0, frame.data(), t + 34));

    // The scanner knows the result as a stream that has its header.
    EXPECT_EQ(Scan(frame + c.stream, 4096, &facts), StreamVerdict::HasHeader);
  }
}

// Files in memory, with failures where a test puts them.
struct MemoryFiles : Mp3Files {
  std::map<std::string, std::string> files;
  bool openFails = false;
  long readFailsAfter = -1;   // bytes; -1 never
  long writeFailsAfter = -1;  // bytes; -1 never (a full disk)
  bool createFails = false;
  bool commitFails = false;
  bool replaceFails = false;
  std::string appendOnSecondOpen;  // the file changes between the passes
  // Opens are counted over all paths, so appendOnSecondOpen hits the second Open whatever file it
  // names.
  int opens = 0;

  struct Reader : ByteReader {
    std::string bytes;
    size_t at = 0;
    long failAfter = -1;
    long Read(char* buffer, long size) override {
      // The check comes before reading, so the read that crosses failAfter still returns its bytes
      // and only the next one gets -1.
      if (failAfter >= 0 && at >= static_cast<size_t>(failAfter)) return -1;
      long n = static_cast<long>(std::min(bytes.size() - at, static_cast<size_t>(size)));
      std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + n,
                buffer);
      at += static_cast<size_t>(n);
      return n;
    }
  };
  struct Writer : ByteWriter {
    MemoryFiles* owner;
    std::string name;
    bool Write(const char* data, size_t size) override {
      std::string& file = owner->files[name];
      // Past the limit, only the bytes up to it are appended before false comes back, as a full
      // disk takes part of a write: a limit of 10 leaves 10 bytes of the header frame.
      if (owner->writeFailsAfter >= 0 &&
          file.size() + size > static_cast<size_t>(owner->writeFailsAfter)) {
        file.append(data, static_cast<size_t>(owner->writeFailsAfter) - file.size());
        return false;
      }
      file.append(data, size);
      return true;
    }
    bool Commit() override { return !owner->commitFails; }
  };

  std::unique_ptr<ByteReader> Open(const std::string& path) override {
    if (openFails || !files.count(path)) return nullptr;
    // The second Open changes the stored file itself, so a reader that opens it again sees more
    // than it first scanned.
    if (++opens == 2) files[path] += appendOnSecondOpen;
    auto r = std::make_unique<Reader>();
    r->bytes = files[path];
    r->failAfter = readFailsAfter;
    return r;
  }
  std::unique_ptr<ByteWriter> CreateBeside(const std::string& path, std::string* temp) override {
    if (createFails) return nullptr;
    *temp = path + ".new";
    files[*temp];
    auto w = std::make_unique<Writer>();
    w->owner = this;
    w->name = *temp;
    return w;
  }
  bool Replace(const std::string& temp, const std::string& path) override {
    if (replaceFails) return false;
    files[path] = files[temp];
    files.erase(temp);
    return true;
  }
  void Remove(const std::string& temp) override { files.erase(temp); }
};

TEST(AddInfoHeader, PutsTheHeaderBeforeTheSameFrames) {
  MemoryFiles fs;
  // These are 40 pairs of 128 and 160 kbit/s frames, a variable rate, so the header's id is Xing
  // at offset 36.
  const std::string audio = Repeat(k128 + k160, 40);
  fs.files["a.mp3"] = audio;
  EncoderTag tag;
  ASSERT_EQ(AddInfoHeader(fs, "a.mp3", tag), HeaderResult::Written);
  ASSERT_EQ(fs.files.size(), 1u) << "no file left beside it";
  const std::string& now = fs.files["a.mp3"];
  ASSERT_GT(now.size(), audio.size());
  const size_t header = now.size() - audio.size();
  EXPECT_EQ(now.substr(header), audio);
  EXPECT_EQ(now.substr(36, 4), "Xing");

  // A second time finds the header and leaves the file alone.
  const std::string once = now;
  EXPECT_EQ(AddInfoHeader(fs, "a.mp3", tag), HeaderResult::HasHeader);
  EXPECT_EQ(fs.files["a.mp3"], once);
}

TEST(AddInfoHeader, AnyFailureLeavesTheFileAsItWas) {
  const std::string audio = Repeat(k128, 200);
  struct Case {
    const char* name;
    std::string bytes;
    void (*arrange)(MemoryFiles&);
    HeaderResult result;
  };
  // readFailsAfter 70000 falls inside the 200 * 417 = 83400 bytes of audio. writeFailsAfter 10
  // stops inside the header frame, and 50000 stops inside the copied audio.
  const Case cases[] = {
      {"last frame cut short", audio.substr(0, audio.size() - 10), [](MemoryFiles&) {},
       HeaderResult::NotCleanAudio},
      {"garbage", std::string(5000, 'x'), [](MemoryFiles&) {}, HeaderResult::NotCleanAudio},
      {"empty", "", [](MemoryFiles&) {}, HeaderResult::NotCleanAudio},
      {"cannot open", audio, [](MemoryFiles& f) { f.openFails = true; }, HeaderResult::ReadFailed},
      {"read error", audio, [](MemoryFiles& f) { f.readFailsAfter = 70000; },
       HeaderResult::ReadFailed},
      {"folder read-only", audio, [](MemoryFiles& f) { f.createFails = true; },
       HeaderResult::WriteFailed},
      {"disk full", audio, [](MemoryFiles& f) { f.writeFailsAfter = 50000; },
       HeaderResult::WriteFailed},
      {"disk full on the header", audio, [](MemoryFiles& f) { f.writeFailsAfter = 10; },
       HeaderResult::WriteFailed},
      {"flush fails", audio, [](MemoryFiles& f) { f.commitFails = true; },
       HeaderResult::WriteFailed},
      {"replace fails", audio, [](MemoryFiles& f) { f.replaceFails = true; },
       HeaderResult::ReplaceFailed},
      {"changed between the passes", audio, [](MemoryFiles& f) { f.appendOnSecondOpen = k128; },
       HeaderResult::ReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles fs;
    fs.files["a.mp3"] = c.bytes;
    c.arrange(fs);
    EXPECT_EQ(AddInfoHeader(fs, "a.mp3", EncoderTag{}), c.result);
    ASSERT_EQ(fs.files.size(), 1u) << "no file left beside it";
    // The change made by the second Open happens in the store, not in the header work, so the file
    // must equal the original plus it.
    std::string expected = c.bytes + fs.appendOnSecondOpen;
    EXPECT_TRUE(fs.files["a.mp3"] == expected) << "the file changed";
  }
}

// A clip the encoder wrote: 2 s asked, 77 frames of 44.1 kHz mono.
TEST(ClipLength, RealClipMeasuredAndCutAtAFrameBoundary) {
  // VORELDA_FIXTURES comes from the build; binary mode keeps the bytes as written.
  std::ifstream in(std::string(VORELDA_FIXTURES) + "/mencoder-clip2s.mp3", std::ios::binary);
  const std::string clip{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(clip.size(), 24207u);
  MemoryFiles fs;
  fs.files["c.mp3"] = clip;
  const Mp3Length length = MeasureMp3(fs, "c.mp3");
  ASSERT_TRUE(length.readable);
  EXPECT_EQ(length.frames, 77u);
  EXPECT_EQ(length.sampleRate, 44100);
  // 77 frames * 1152 samples / 44100 = 2.0114 s.
  EXPECT_NEAR(length.Seconds(), 2.0114, 1e-3);
  // Exact: the frames of 2 s are the frames it has; longer and shorter asks.
  EXPECT_EQ(length.FramesFor(2), 77u);
  EXPECT_EQ(length.FramesFor(1), 39u);
  EXPECT_EQ(length.FramesFor(3), 115u);

  // A file still being written ends inside a frame: that one is not counted.
  fs.files["w.mp3"] = clip.substr(0, clip.size() - 100);
  // Dropping the last 100 bytes leaves the 77th frame incomplete, so 76 count and the file still
  // holds frames only.
  EXPECT_EQ(MeasureMp3(fs, "w.mp3").frames, 76u);
  EXPECT_TRUE(MeasureMp3(fs, "w.mp3").onlyFrames);
  fs.files["j.mp3"] = clip.substr(0, 1000) + std::string(5000, '\x55');
  EXPECT_FALSE(MeasureMp3(fs, "j.mp3").onlyFrames) << "frames, then something else";

  // Cut to 1 s: the first 39 frames as they were, behind a header that counts them.
  ASSERT_EQ(AddInfoHeader(fs, "c.mp3", EncoderTag{}, 39), HeaderResult::Written);
  ASSERT_EQ(fs.files.count("c.mp3.new"), 0u);
  const std::string& cut = fs.files["c.mp3"];
  const std::optional<FrameHeader> first =
      ReadFrameHeader(reinterpret_cast<const uint8_t*>(cut.data()));
  ASSERT_TRUE(first);
  const size_t header = static_cast<size_t>(first->bytes);
  FrameScanner kept;
  kept.Feed(cut.data() + header, cut.size() - header);
  StreamFacts facts;
  ASSERT_EQ(kept.Finish(&facts), StreamVerdict::Clean);
  EXPECT_EQ(facts.frames, 39u);
  EXPECT_EQ(cut.substr(header), clip.substr(0, facts.bytes)) << "frames as the encoder wrote them";
  const size_t tag = cut.find("Info") != std::string::npos ? cut.find("Info") : cut.find("Xing");
  ASSERT_LT(tag, 64u);
  EXPECT_EQ(Get32(cut, tag + 8), 39u) << "the header's frame count";
  EXPECT_EQ(Get32(cut, tag + 12), cut.size()) << "the header's byte count";
}

}  // namespace
}  // namespace vorelda
