// The Windows window as drawn: its controls where designed, Chinese glyphs,
// and every status text within the status line.
#include "window_fixture.h"

namespace vorelda::windowtest {
namespace {

TEST_F(WindowTest, ShowsTheFormAsDesigned) {
  Launch(L"replay");
  ASSERT_NE(form_, nullptr);

  LONG style = GetWindowLongW(form_, GWL_STYLE);
  EXPECT_FALSE(style & WS_THICKFRAME) << "the window must not be resizable";
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);

  RECT client;
  GetClientRect(form_, &client);
  EXPECT_EQ(client.right, Px(9975));
  EXPECT_EQ(client.bottom, Px(1890));
  if (ScreenDpi() == 96) {
    EXPECT_EQ(client.right, 665);
    EXPECT_EQ(client.bottom, 126);
  }

  RECT frame;
  GetWindowRect(form_, &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 2);

  // Every control of the table, with its text, place, size and state.
  for (const Expected& e : kTable) {
    SCOPED_TRACE(e.name);
    HWND c = Control(e.name);
    ASSERT_NE(c, nullptr) << "no control with that class, text and place";
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_TRUE(Near(r.right - r.left, Px(e.width))) << r.right - r.left;
    EXPECT_TRUE(Near(r.bottom - r.top, Px(e.height))) << r.bottom - r.top;
    EXPECT_EQ(IsWindowEnabled(c) != FALSE, e.enabled);
    EXPECT_TRUE(IsWindowVisible(c));
  }

  HWND check = Control("Check1");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(GetWindowLongW(check, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // The clip fields stay editable with the box ticked.
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(Control("Text3")));
  EXPECT_TRUE(IsWindowEnabled(Control("Text4")));
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(WindowTest, ChineseTextsRenderAsGlyphs) {
  Launch(L"replay");
  ASSERT_NE(form_, nullptr);
  SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);

  // With a font that lacks the glyphs every character comes out as the
  // same box (or as nothing): two different characters would look alike.
  auto glyph = [&](const char* name) {
    RECT r;
    GetWindowRect(Control(name), &r);
    r.right = r.left + Px(180);
    r.bottom = r.top + Px(240);
    return Capture(r);
  };
  std::vector<DWORD> cong = glyph("Label4");  // 从
  std::vector<DWORD> miao = glyph("Label6");  // 秒
  ASSERT_FALSE(cong.empty());
  ASSERT_EQ(cong.size(), miao.size());
  auto inked = [](const std::vector<DWORD>& px) {
    for (DWORD p : px)
      if (p != px.front()) return true;
    return false;
  };
  EXPECT_TRUE(inked(cong));
  EXPECT_TRUE(inked(miao));
  EXPECT_NE(cong, miao) << "two different characters drawn alike: boxes, not glyphs";
}

// Every status text the program can show, measured with the font the window
// uses: the status line clips a wider text, and a cut-off reason tells the
// person nothing.
TEST_F(WindowTest, EveryStatusTextFitsTheStatusLine) {
  const std::vector<std::string> texts = vorelda::testing::EveryStatusText();
  const int width = Px(3240);  // Label1's width
  HDC screen = GetDC(nullptr);
  HFONT font = vorelda::CreateUiFont(ScreenDpi());
  HGDIOBJ old = SelectObject(screen, font);
  for (const std::string& text : texts) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0],
        static_cast<int>(wide.size()))));
    SIZE extent{0, 0};
    EXPECT_TRUE(GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &extent));
    EXPECT_LE(extent.cx, width) << text;
  }
  SelectObject(screen, old);
  vorelda::DeleteUiFont(font);
  ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace vorelda::windowtest
