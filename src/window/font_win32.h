// A font that has the glyphs of Simplified Chinese.
#pragma once

#include <windows.h>

#include <string>

namespace vorelda {

// The face to use for the window's Chinese texts: SimSun where it exists,
// then Microsoft YaHei, then any other face with GB2312 glyphs. Empty when
// the system has none.
std::wstring PickChineseFace(HDC dc);

// A 9-point font of that face at the given dots per inch; the stock GUI
// font when there is no such face. The caller deletes it with
// DeleteUiFont.
HFONT CreateUiFont(int dpi);
void DeleteUiFont(HFONT font);

}  // namespace vorelda
