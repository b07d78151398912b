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

// A console program's output as UTF-8 text, line by line: a line that is
// valid UTF-8 is taken as it is (the encoder writes the names it was given
// so, from its wide command line), any other is read in the ANSI code page.
std::string FromUtf8OrAnsi(std::string_view bytes);

}  // namespace vorelda
