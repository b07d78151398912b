/*
 * Picks a face with GB2312 glyphs and builds the window's font from it. PickChineseFace enumerates
 * the device's GB2312 fonts through a callback that fills a FaceList. It takes the first preferred
 * name present, or else the first face listed. CreateUiFont uses that face on the screen's DC and
 * falls back to the stock GUI font, which DeleteUiFont leaves alone.
 */
#include "window/font_win32.h"

#include <cwchar>
#include <vector>

namespace vorelda {
namespace {

struct FaceList {
  std::vector<std::wstring> faces;
};

int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) {
  auto* list = reinterpret_cast<FaceList*>(param);
  // Faces starting with '@' are the vertical-writing variants.
  if (font->lfFaceName[0] != L'@' && font->lfCharSet == GB2312_CHARSET)
    list->faces.push_back(font->lfFaceName);
  // Returning nonzero keeps the enumeration going over every face.
  return 1;
}

bool Has(const FaceList& list, const wchar_t* face) {
  for (const std::wstring& f : list.faces)
    if (_wcsicmp(f.c_str(), face) == 0) return true;
  return false;
}

}  // namespace

std::wstring PickChineseFace(HDC dc) {
  LOGFONTW query;
  ZeroMemory(&query, sizeof(query));
  query.lfCharSet = GB2312_CHARSET;
  query.lfFaceName[0] = L'\0';
  query.lfPitchAndFamily = 0;

  FaceList list;
  EnumFontFamiliesExW(dc, &query, CollectFace, reinterpret_cast<LPARAM>(&list), 0);
  if (list.faces.empty()) return std::wstring();

  // English and Chinese names of the preferred faces, best first.
  const wchar_t* preferred[] = {L"SimSun", L"宋体", L"NSimSun", L"新宋体",
                                L"Microsoft YaHei", L"微软雅黑"};
  for (const wchar_t* face : preferred)
    if (Has(list, face)) return face;
  return list.faces.front();
}

HFONT CreateUiFont(int dpi) {
  HDC screen = GetDC(nullptr);
  std::wstring face = screen ? PickChineseFace(screen) : std::wstring();
  if (screen) ReleaseDC(nullptr, screen);
  if (face.empty()) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

  LOGFONTW lf;
  ZeroMemory(&lf, sizeof(lf));
  // A negative height asks for the character height: at 96 dpi, MulDiv(9, 96, 72) gives 12 pixels.
  lf.lfHeight = -MulDiv(9, dpi, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = GB2312_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // Copies at most LF_FACESIZE-1 characters and terminates by hand, because wcsncpy leaves a long
  // name unterminated.
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
  HFONT font = CreateFontIndirectW(&lf);
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void DeleteUiFont(HFONT font) {
  // Stock objects are not ours to delete; DeleteObject ignores them anyway,
  // but say so plainly.
  if (font && font != static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))) DeleteObject(font);
}

}  // namespace vorelda
