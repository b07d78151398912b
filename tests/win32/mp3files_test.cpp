// The MP3 header's file work on Windows: the real encoder's MP3 gets its
// header in front of the same frames, under a Chinese name too, and a file
// it cannot take, cannot replace or cannot read stays as it was, with
// nothing left beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "mp3/infoheader.h"
#include "system/handle_win32.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

// The recorded encoder output as raw bytes. kEncoded takes its length from sizeof rather than a
// terminator, so zero bytes inside the MP3 stay part of the string that the tests compare by size
// and substring.
const unsigned char kRecordedMp3[] = {
#include "recorded_mp3.inc"
};
const std::string kEncoded(reinterpret_cast<const char*>(kRecordedMp3), sizeof(kRecordedMp3));

class Mp3FilesTest : public ::testing::Test {
 protected:
  // The folder name joins the process id with a serial that counts up for each test. Every test in
  // one process gets a fresh folder, and test processes running side by side do not share one.
  // CreateDirectoryW fails on an existing folder, which stops the test.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    dir_ = Narrow(temp) + "vorelda-mp3-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++serial);
    ASSERT_TRUE(CreateDirectoryW(Widen(dir_).c_str(), nullptr));
  }
  void TearDown() override {
    // The read-only mark is cleared first because DeleteFileW refuses read-only files, and the
    // read-only case leaves one behind. The folder itself can only be removed once it is empty.
    for (const std::string& name : Folder()) {
      std::wstring path = Widen(dir_ + "\\" + name);
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(Widen(dir_).c_str());
  }

  // Lists the folder's entries other than "." and "..", in the order the search returns them. A
  // folder that cannot be searched gives an empty list.
  std::vector<std::string> Folder() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Widen(dir_ + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(Narrow(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }

  // CREATE_ALWAYS replaces any earlier file of that name, and empty bytes leave an empty file. The
  // write's own result is not checked, so a failed open shows up only through the EXPECT.
  std::string Put(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "\\" + name;
    ScopedHandle f(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD wrote = 0;
    EXPECT_TRUE(f.Valid());
    if (!bytes.empty())
      WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    return path;
  }

  // Reads in 64 KiB chunks until ReadFile returns zero bytes; a file that cannot be opened gives
  // an empty string. Its share mode allows only readers, so the open fails while another handle
  // holds write access, which is why the held case closes its handle before reading.
  static std::string Bytes(const std::string& path) {
    ScopedHandle f(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (f.Valid() && ReadFile(f.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
      bytes.append(buffer, got);
    return bytes;
  }

  // Each call makes a new NewMp3Files() object and passes the same encoder tag, so a second call
  // on a file sees only what the first one wrote to disk.
  static HeaderResult AddHeader(const std::string& path) {
    return AddInfoHeader(*NewMp3Files(), path, EncoderTag{"LAME3.100", 576, 0});
  }

  std::string dir_;
};

TEST_F(Mp3FilesTest, TheEncodersMp3GetsItsHeaderBeforeTheSameFrames) {
  for (const char* name : {"two.flv.mp3", "视频 两秒.flv.mp3"}) {
    SCOPED_TRACE(name);
    std::string path = Put(name, kEncoded);
    ASSERT_EQ(AddHeader(path), HeaderResult::Written);
    std::string now = Bytes(path);
    ASSERT_GT(now.size(), kEncoded.size());
    // The tag sits 36 bytes in, after the 4-byte frame header and the side information of the
    // header frame.
    EXPECT_EQ(now.substr(36, 4), "Xing");
    // The whole original file must end the new one unchanged: the header goes in front and the
    // frames stay as they were.
    EXPECT_TRUE(now.compare(now.size() - kEncoded.size(), kEncoded.size(), kEncoded) == 0);
    // A second pass reports HasHeader instead of adding a second header.
    EXPECT_EQ(AddHeader(path), HeaderResult::HasHeader);
  }
  // Each of the two names leaves one file, so any temporary file left behind would raise the
  // count.
  EXPECT_EQ(Folder().size(), 2u) << "nothing left beside the outputs";
}

TEST_F(Mp3FilesTest, WhatItCannotDoLeavesTheFileAsItWas) {
  {
    SCOPED_TRACE("last frame cut short");
    // Dropping the last 50 bytes cuts the final frame short.
    std::string cut = kEncoded.substr(0, kEncoded.size() - 50);
    std::string path = Put("cut.mp3", cut);
    EXPECT_EQ(AddHeader(path), HeaderResult::NotCleanAudio);
    EXPECT_TRUE(Bytes(path) == cut);
  }
  {
    SCOPED_TRACE("a read-only file cannot be replaced");
    std::string path = Put("ro.mp3", kEncoded);
    ASSERT_TRUE(SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(AddHeader(path), HeaderResult::WriteFailed);
    EXPECT_TRUE(Bytes(path) == kEncoded);
    // The file must still carry the read-only mark after the failed replacement.
    EXPECT_NE(GetFileAttributesW(Widen(path).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  }
  {
    SCOPED_TRACE("held open by another program for writing");
    std::string path = Put("held.mp3", kEncoded);
    ScopedHandle held(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.Valid());
    // Only "not Written" is required, because the refusal may show up at reading or at writing.
    EXPECT_NE(AddHeader(path), HeaderResult::Written);
    held.Close();
    EXPECT_TRUE(Bytes(path) == kEncoded);
  }
  {
    SCOPED_TRACE("missing");
    EXPECT_EQ(AddHeader(dir_ + "\\none.mp3"), HeaderResult::ReadFailed);
  }
  // Exactly the three inputs remain: the missing-file case created nothing, and no run left a
  // temporary file.
  EXPECT_EQ(Folder(), (std::vector<std::string>{"cut.mp3", "held.mp3", "ro.mp3"}))
      << "nothing left beside them";
}

}  // namespace
}  // namespace vorelda
