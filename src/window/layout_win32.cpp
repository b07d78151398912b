/*
 * Holds the main window's controls as one fixed table of specs, with place and size in twips, and
 * hands the table out with its length. TwipsToPixels turns those twips into pixels for the
 * display's DPI, so whatever builds the window walks the table in order and converts each place
 * and size.
 */
#include "window/layout_win32.h"

namespace vorelda {
namespace {

// Left to right, top to bottom: the order the Tab key walks.
const ControlSpec kControls[] = {
    {kIdLabel2, ControlKind::Label, L"输入视频", 240, 375, 735, 255, false},
    {kIdText1, ControlKind::Text, L"", 1035, 315, 7695, 300, true},
    {kIdCommand2, ControlKind::Button, L"浏 览", 9015, 270, 765, 315, false},
    {kIdLabel3, ControlKind::Label, L"输出mp3", 240, 825, 735, 285, false},
    {kIdText2, ControlKind::Text, L"", 1020, 795, 7695, 330, true},
    {kIdLabel1, ControlKind::Label, L"设置输入视频和输出路径后点击开始", 285, 1380, 3240, 255, false},
    {kIdCheck1, ControlKind::CheckBox, L"截取模式", 3810, 1350, 1050, 255, false},
    {kIdLabel4, ControlKind::Label, L"从", 4950, 1365, 195, 270, false},
    {kIdText3, ControlKind::Text, L"1", 5250, 1335, 450, 300, false},
    {kIdLabel5, ControlKind::Label, L"秒开始截取", 5790, 1365, 945, 270, false},
    {kIdText4, ControlKind::Text, L"60", 6720, 1335, 495, 270, false},
    {kIdLabel6, ControlKind::Label, L"秒", 7305, 1365, 285, 315, false},
    {kIdCommand4, ControlKind::Button, L"中 止", 7950, 1305, 825, 345, false},
    {kIdCommand1, ControlKind::Button, L"开 始", 9030, 1305, 765, 345, false},
};

}  // namespace

// The count comes from the array's own size, so a row added to the table needs no other change;
// the table has static storage, so the returned pointer stays valid for the whole run.
const ControlSpec* FormControls(int* count) {
  *count = static_cast<int>(sizeof(kControls) / sizeof(kControls[0]));
  return kControls;
}

// An inch is 1440 twips: at 96 DPI, 1440 twips give 96 pixels and 240 give 16. MulDiv rounds and
// multiplies in 64 bits, so twips times dpi cannot overflow an int.
int TwipsToPixels(int twips, int dpi) { return MulDiv(twips, dpi, 1440); }

}  // namespace vorelda
