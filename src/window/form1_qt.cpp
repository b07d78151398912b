#include "window/form1_qt.h"

#include <optional>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>

#include "encoder/child.h"
#include "encoder/locate.h"
#include "window/drop_qt.h"
#include "window/output.h"
#include "window/icon_qt.h"
#include "system/chosen.h"
#include "system/cmddlg.h"
#include "system/killproc.h"

namespace vorelda {
namespace {

// The window's places are kept in twips, 15 to the pixel.
constexpr int kTwipsPerPixel = 15;

void Place(QWidget* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                       height / kTwipsPerPixel);
}

QLabel* NewLabel(QWidget* parent, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QLineEdit* NewField(QWidget* parent, const char* text, bool enabled) {
  auto* field = new QLineEdit(QString::fromUtf8(text), parent);
  field->setEnabled(enabled);
  return field;
}

QPushButton* NewButton(QWidget* parent, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setAutoDefault(false);
  return button;
}

// A font with the Chinese glyphs the captions need, else the default one.
std::optional<QFont> ChineseFont() {
  const QString preferred = QStringLiteral("WenQuanYi Micro Hei");
  if (QFontDatabase::families().contains(preferred)) return QFont(preferred, 9);
  const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  if (!chinese.isEmpty()) return QFont(chinese.first(), 9);
  return std::nullopt;
}

}  // namespace

int CheckValue(const QCheckBox& box) {
  switch (box.checkState()) {
    case Qt::Unchecked:
      return 0;
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
  }
  return 0;
}

Form1::Form1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Vorelda"));
  setWindowIcon(ProgramIcon());
  if (std::optional<QFont> font = ChineseFont()) setFont(*font);
  setFixedSize(9975 / kTwipsPerPixel, 1890 / kTwipsPerPixel);

  // Created in tab order: the top row, then the bottom row left to right.
  Place(NewLabel(this, "输入视频"), "Label2", 240, 375, 735, 255);
  text1_ = NewField(this, "", false);
  Place(text1_, "Text1", 1035, 315, 7695, 300);
  command2_ = NewButton(this, "浏 览");
  Place(command2_, "Command2", 9015, 270, 765, 315);

  Place(NewLabel(this, "输出mp3"), "Label3", 240, 825, 735, 285);
  text2_ = NewField(this, "", false);
  Place(text2_, "Text2", 1020, 795, 7695, 330);

  label1_ = NewLabel(this, kStatusReady);
  Place(label1_, "Label1", 285, 1380, 3240, 255);
  check1_ = new QCheckBox(QString::fromUtf8("截取模式"), this);
  check1_->setCheckState(Qt::Unchecked);
  Place(check1_, "Check1", 3810, 1350, 1050, 255);
  Place(NewLabel(this, "从"), "Label4", 4950, 1365, 195, 270);
  text3_ = NewField(this, "1", true);
  Place(text3_, "Text3", 5250, 1335, 450, 300);
  Place(NewLabel(this, "秒开始截取"), "Label5", 5790, 1365, 945, 270);
  text4_ = NewField(this, "60", true);
  Place(text4_, "Text4", 6720, 1335, 495, 270);
  Place(NewLabel(this, "秒"), "Label6", 7305, 1365, 285, 315);
  command4_ = NewButton(this, "中 止");
  Place(command4_, "Command4", 7950, 1305, 825, 345);
  command1_ = NewButton(this, "开 始");
  Place(command1_, "Command1", 9030, 1305, 765, 345);

  connect(command1_, &QPushButton::clicked, this, [this] { StartClicked(); });
  connect(command4_, &QPushButton::clicked, this, [this] { AbortClicked(); });
  connect(command2_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(text1_, &QLineEdit::textChanged, this, [this](const QString& now) { InputChanged(now); });
  AcceptFileDrops(this);

  CentreOnScreen();
}

Form1::~Form1() = default;

void Form1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!loaded_) {
    loaded_ = true;
    CentreOnScreen();  // the frame is known now
    controller_.Load();
  }
}

void Form1::CentreOnScreen() {
  QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!where) return;
  QRect frame = frameGeometry();
  frame.moveCenter(where->availableGeometry().center());
  move(frame.topLeft());
}

void Form1::closeEvent(QCloseEvent* event) {
  if (controller_.Running()) {
    // Start is still on the stack below us: end the encoder now and close
    // once Start has returned.
    closeAfterRun_ = true;
    controller_.Abort();
    event->ignore();
    return;
  }
  event->accept();
}

// Files dropped from the file manager are taken as Browse takes chosen
// ones, and refused when Browse would be.
void Form1::dragEnterEvent(QDragEnterEvent* event) {
  if (!controller_.Running() && !DroppedInputs(event->mimeData()).empty()) AcceptAsCopy(event);
}

void Form1::dropEvent(QDropEvent* event) {
  std::vector<std::string> inputs = DroppedInputs(event->mimeData());
  if (controller_.Running() || inputs.empty() || !AcceptAsCopy(event)) return;
  TakeInputs(queue_, *this, std::move(inputs));
}

void Form1::TakeFiles(const std::vector<std::string>& files) {
  if (controller_.Running() || files.empty()) return;
  std::vector<std::string> inputs;
  for (const std::string& file : files)
    inputs.push_back(QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString());
  TakeInputs(queue_, *this, std::move(inputs));
}

// An input put in by any means brings its output along, unless the output
// is one the user chose.
void Form1::InputChanged(const QString& now) {
  const std::string after = now.toStdString();
  const std::string output = FollowingOutput(input_, after, text2_->text().toStdString());
  input_ = after;
  if (output != text2_->text().toStdString()) text2_->setText(QString::fromStdString(output));
}

void Form1::ShowInput(const std::string& input) {
  text1_->setText(QString::fromStdString(input));
  text2_->setText(QString::fromStdString(DefaultOutput(text1_->text().toStdString())));
}

void Form1::ShowStatus(const std::string& status, const std::string& tip) {
  SetStatus(status);
  SetStatusTip(tip);
}

EncoderJob Form1::Job() const {
  EncoderJob job;
  job.input = text1_->text().toStdString();
  job.output = text2_->text().toStdString();
  job.clipMode = CheckValue(*check1_);
  job.startText = text3_->text().toStdString();
  job.lengthText = text4_->text().toStdString();
  return job;
}

void Form1::StartClicked() {
  // The run serves window events, so a click may arrive inside it.
  if (controller_.Running()) return;
  StartQueue(queue_, controller_, *this);
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    close();
  }
}

void Form1::AbortClicked() { controller_.Abort(); }

void Form1::Browse() {
  if (controller_.Running()) return;
  std::string chosen = CmdDlg(-1, std::nullopt, std::nullopt, 1,
                              kDlgAllowMultiSelect | kDlgExplorer, std::nullopt, std::nullopt, 0);
  // A cancel chooses nothing, which leaves the input empty.
  TakeInputs(queue_, *this, ChosenFiles(chosen));
}

void Form1::SetStatus(const std::string& text) {
  const QString shown = QString::fromStdString(queue_.Show(text));
  if (shown != label1_->text()) label1_->setText(shown);
}

void Form1::SetStatusTip(const std::string& text) {
  // The encoder's words are plain text, shown unwrapped. Words that Qt would
  // take for markup (a file name can be anything) are escaped first.
  QString tip = QString::fromStdString(queue_.ShowTip(text));
  if (Qt::mightBeRichText(tip)) tip = Qt::convertFromPlainText(tip, Qt::WhiteSpacePre);
  // A tooltip set anew is announced to the label even when it is the same.
  if (tip != label1_->toolTip()) label1_->setToolTip(tip);
}

void Form1::SetBusy(bool busy) {
  command1_->setEnabled(!busy);
  command2_->setEnabled(!busy);
}

void Form1::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

std::unique_ptr<Child> Form1::NewChild() { return vorelda::NewChild(); }

void Form1::KillProc(const std::string& imageName) { vorelda::KillProc(imageName); }

EncoderLocation Form1::Encoder() { return LocateEncoder(); }

FileFacts Form1::OutputFile(const std::string& path) { return ProbeFile(path); }

HeaderResult Form1::AddInfoHeader(const std::string& path, const EncoderTag& encoder,
                                  uint64_t keepFrames) {
  return vorelda::AddInfoHeader(*NewMp3Files(), path, encoder, keepFrames);
}

Mp3Length Form1::MeasureMp3(const std::string& path) {
  return vorelda::MeasureMp3(*NewMp3Files(), path);
}

}  // namespace vorelda
