/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page with the Win32 conversion calls. Each
 * call is made twice, once to size the result and once to fill it, and ANSI conversions pass
 * through UTF-16. FromUtf8OrAnsi splits console output into lines and picks the decoding for each
 * line.
 */
#include "system/text_win32.h"

#include <windows.h>

namespace vorelda {
namespace {

std::wstring ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // A conversion the call cannot size gives empty text rather than an error.
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
  return out;
}

std::string FromWide(UINT codePage, std::wstring_view wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

}  // namespace

std::wstring Widen(std::string_view utf8) { return ToWide(CP_UTF8, utf8); }
std::string Narrow(std::wstring_view wide) { return FromWide(CP_UTF8, wide); }
std::string ToAnsi(std::string_view utf8) { return FromWide(CP_ACP, Widen(utf8)); }
std::string FromAnsi(std::string_view ansi) { return Narrow(ToWide(CP_ACP, ansi)); }

std::string FromUtf8OrAnsi(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    // The end index includes the break: for "ab\r\n" the first line is "ab\r" and the next is
    // "\n", and both are kept.
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    const std::string_view line = bytes.substr(at, end - at);
    at = end;
    bool ascii = true;
    for (char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // MB_ERR_INVALID_CHARS makes the sizing call return zero on any malformed UTF-8 sequence,
    // which sends the line to FromAnsi.
    if (ascii || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(),
                                     static_cast<int>(line.size()), nullptr, 0) > 0) {
      out += line;
    } else {
      out += FromAnsi(line);
    }
  }
  return out;
}

}  // namespace vorelda
