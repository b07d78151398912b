// Text conversions at the Windows API boundary. Inside the program all text
// is UTF-8; the byte-character ("A") functions take the ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace vorelda {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// UTF-8 to and from the system's ANSI code page (936 on Chinese systems).
// Characters the code page lacks become '?'.
std::string ToAnsi(std::string_view utf8);
std::string FromAnsi(std::string_view ansi);

// UTF-8 to the ANSI code page, exactly or not at all: false when a
// character has no exact form there (no best-fit look-alikes, no '?').
bool ToAnsiExact(std::string_view utf8, std::string* out);

}  // namespace vorelda
