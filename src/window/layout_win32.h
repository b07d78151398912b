// The controls of the main window: kind, caption, place and size in twips.
#pragma once

#include <windows.h>

namespace vorelda {

// Control IDs of the main window. Kept clear of IDOK (1) and IDCANCEL (2),
// which the dialog keyboard handling sends for Enter and Escape.
enum ControlId : int {
  kIdLabel2 = 101,    // "输入视频"
  kIdText1 = 102,     // input path, disabled
  kIdCommand2 = 103,  // Browse
  kIdLabel3 = 104,    // "输出mp3"
  kIdText2 = 105,     // output path, disabled
  kIdLabel1 = 106,    // status line
  kIdCheck1 = 107,    // clip mode
  kIdLabel4 = 108,    // "从"
  kIdText3 = 109,     // clip start, seconds
  kIdLabel5 = 110,    // "秒开始截取"
  kIdText4 = 111,     // clip length, seconds
  kIdLabel6 = 112,    // "秒"
  kIdCommand4 = 113,  // Abort
  kIdCommand1 = 114,  // Start
};

enum class ControlKind { Label, Text, Button, CheckBox };

struct ControlSpec {
  int id;
  ControlKind kind;
  const wchar_t* text;
  int left, top, width, height;  // twips
  bool disabled;
};

// Client area of the window, twips.
inline constexpr int kClientWidthTwips = 9975;
inline constexpr int kClientHeightTwips = 1890;

// Every control in creation order, which is also the tab order.
const ControlSpec* FormControls(int* count);

// Twips to pixels at the given dots per inch.
int TwipsToPixels(int twips, int dpi);

}  // namespace vorelda
