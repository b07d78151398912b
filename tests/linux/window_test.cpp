// The Linux main window: its controls, Browse through the file dialog, and
// whole runs of the real encoder with Start, Abort and a close mid-run.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include "status_texts.h"
#include "window/form1_qt.h"

namespace fs = std::filesystem;
using vorelda::Form1;

namespace {

// Every progress status starts with this text; RecordingForm notices the first such status by it,
// and the sound test reads the percentage that follows it.
const QString kProgressPrefix = QString::fromUtf8("正在转换, 已转换");

// Records every status text the controller writes, and lets a test act on
// the first progress text. With encoder set, the window runs that program.
class RecordingForm : public Form1 {
 public:
  // Takes whatever location the window would use and, when a test has set encoder, swaps in only
  // the program path, leaving the rest of the location as the base class found it.
  vorelda::EncoderLocation Encoder() override {
    vorelda::EncoderLocation where = Form1::Encoder();
    if (!encoder.empty()) where.encoderPath = encoder;
    return where;
  }
  // Records the text before passing it on, then reads back what Label1 holds afterwards, because
  // the shown line can differ from the text given: the queue test looks for a shown line that
  // starts with a counter such as 2/4 ahead of the progress words. The progress hook fires at most
  // once per form, latched by progressSeen.
  void SetStatus(const std::string& text) override {
    statuses.push_back(text);
    Form1::SetStatus(text);
    const std::string line = findChild<QLabel*>("Label1")->text().toStdString();
    shown.push_back(line);
    if (onShown) onShown(line);
    if (!progressSeen && QString::fromStdString(text).startsWith(kProgressPrefix)) {
      progressSeen = true;
      if (onFirstProgress) onFirstProgress();
    }
  }

  // Counts exact matches only, so a progress text never equals a fixed text; the tests use it to
  // show that the start text came once, for example when a second Start inside a run must be
  // refused.
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& s : statuses) n += s == text;
    return n;
  }
  // Counts the texts that begin with the progress prefix, whatever percentage follows.
  int ProgressCount() const {
    int n = 0;
    for (const auto& s : statuses) n += QString::fromStdString(s).startsWith(kProgressPrefix);
    return n;
  }

  // Every text handed to SetStatus, in call order; tests read front() and back() as the first and
  // last status of a run.
  std::vector<std::string> statuses;
  std::vector<std::string> shown;  // what the status line showed for each
  // Set by the first progress status and never cleared, so onFirstProgress runs once per form.
  bool progressSeen = false;
  // Called from inside SetStatus; the tests post their actions from here with a zero timer, so
  // they run from the event loop after the status call has returned.
  std::function<void()> onFirstProgress;
  // Called with the shown line after every status, progress ones included.
  std::function<void(const std::string&)> onShown;
  std::string encoder;  // full path; empty: the one the window finds itself
};

template <class T>
T* Control(QWidget& form, const char* name) {
  // A missing control records a non-fatal failure naming it and the null is still returned;
  // callers that cannot go on without the control check for null themselves, as the layout loop
  // and several ASSERTs do.
  T* control = form.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// Runs the command through the shell and returns everything it wrote to standard output, read in
// 4096-byte pieces until end of file; if the pipe cannot be opened the result is empty, and the
// exit status is not looked at.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

bool MakeVideo(const fs::path& path, int seconds) {
  // Picture and a 440 Hz tone come from ffmpeg's lavfi inputs, cut to the given length with -t and
  // stored as Flash video with MP3 audio; -y overwrites an old file and -nostdin keeps ffmpeg from
  // reading the terminal.
  std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25 "
      "-f lavfi -i sine=frequency=440 -t " + std::to_string(seconds) +
      " -c:v flv1 -c:a mp3 '" + path.string() + "'";
  // Success needs both a zero exit status and the file on disk.
  return std::system(command.c_str()) == 0 && fs::exists(path);
}

// A ten-minute video, made once for the test binary's folder and reused.
fs::path LongVideo() {
  // Kept beside the test binary rather than in a temporary folder, so one ten-minute encode serves
  // every run and every test that needs a long input.
  fs::path dir = fs::path(VORELDA_TEST_BIN_DIR) / "window-videos";
  fs::path video = dir / "long600.flv";
  if (fs::exists(video)) return video;
  fs::create_directories(dir);
  // Each process writes under its own pid, so two test processes making the video at once never
  // write the same file. If making it fails, the returned path does not exist, which every caller
  // checks.
  fs::path partial = dir / ("long600." + std::to_string(getpid()) + ".flv");
  if (MakeVideo(partial, 600)) fs::rename(partial, video);  // atomic: parallel tests agree
  return video;
}

// Seconds of audio in a file, summed over its packets.
double AudioSeconds(const fs::path& path) {
  // Prints one packet duration per line for the audio streams only, with no header or key, e.g.
  // "0.026122\n0.026122\n".
  std::string out = Shell("ffprobe -v error -select_streams a -show_entries packet=duration_time "
                          "-of csv=p=0 '" + path.string() + "'");
  double total = 0;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    // Each line is read as a number: the example above sums to 0.052244, and an empty or
    // non-numeric line adds 0.
    total += std::atof(out.substr(pos, end - pos).c_str());
    pos = end + 1;
  }
  return total;
}

// The length a player shows: ffprobe's format duration.
double ShownSeconds(const fs::path& path) {
  // Reads the container's duration as one number; an empty or failed probe gives 0.
  return std::atof(Shell("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                         path.string() + "'").c_str());
}

// Processes of ours not yet reaped, zombies included.
std::vector<std::string> OurChildren() {
  // Each numeric folder in /proc is a process; other entries have no stat file and are skipped
  // when the read fails.
  std::vector<std::string> found;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // The command name sits in parentheses and may itself hold ')' or spaces, so the last ')'
    // marks its end; the state letter and parent pid follow it.
    size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + paren + 1, " %c %ld", &state, &ppid) != 2) continue;
    // Each child is kept as its pid and name plus its state letter, e.g. "1234 (ffmpeg) Z" for one
    // that has exited but is not yet reaped, so a failing check prints exactly what was left over.
    if (std::to_string(ppid) == self) found.push_back(stat.substr(0, paren + 1) + " " + state);
  }
  return found;
}

// Waits, serving events, until there are no children left or the time ends.
std::vector<std::string> ChildrenAfterWaiting(int ms) {
  // Steady clock, so a change of wall time neither stretches nor cuts the wait.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::vector<std::string> children = OurChildren();
  while (!children.empty() && std::chrono::steady_clock::now() < until) {
    // Serving events gives code driven by the event loop the chance to finish with its processes;
    // the list is read again every 20 ms until it is empty or ms milliseconds have passed.
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    children = OurChildren();
  }
  return children;
}

// Each line ends in a newline, so an empty list gives an empty string, which is what the checks on
// leftover children compare against.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// ---------------------------------------------------------------------------

struct ControlRow {
  const char* name;
  // Compared with metaObject()->className(), so it names the widget's most derived class; a
  // subclass would not match.
  const char* className;
  const char* text;
  QRect geometry;  // pixels
  bool enabled;
};

// Each control is checked for its class, pixel geometry, enabled state, text and glyphs; then the
// window itself for title, icon, fixed size, buttons and place on screen.
TEST(WindowLayout, ControlsHaveTheirTextsPlacesAndStates) {
  Form1 form;
  form.show();

  // Text1 and Text2 are disabled, so the user cannot type into them; the tests below fill them
  // through Browse, a drop, TakeFiles or setText from code.
  const ControlRow rows[] = {
      {"Label2", "QLabel", "输入视频", {16, 25, 49, 17}, true},
      {"Text1", "QLineEdit", "", {69, 21, 513, 20}, false},
      {"Command2", "QPushButton", "浏 览", {601, 18, 51, 21}, true},
      {"Label3", "QLabel", "输出mp3", {16, 55, 49, 19}, true},
      {"Text2", "QLineEdit", "", {68, 53, 513, 22}, false},
      {"Label1", "QLabel", "设置输入视频和输出路径后点击开始", {19, 92, 216, 17}, true},
      {"Check1", "QCheckBox", "截取模式", {254, 90, 70, 17}, true},
      {"Label4", "QLabel", "从", {330, 91, 13, 18}, true},
      {"Text3", "QLineEdit", "1", {350, 89, 30, 20}, true},
      {"Label5", "QLabel", "秒开始截取", {386, 91, 63, 18}, true},
      {"Text4", "QLineEdit", "60", {448, 89, 33, 18}, true},
      {"Label6", "QLabel", "秒", {487, 91, 19, 21}, true},
      {"Command4", "QPushButton", "中 止", {530, 87, 55, 23}, true},
      {"Command1", "QPushButton", "开 始", {602, 87, 51, 23}, true},
  };
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget* w = Control<QWidget>(form, row.name);
    // Control has already recorded the missing name; skipping keeps the loop from using a null
    // pointer.
    if (!w) continue;
    EXPECT_STREQ(w->metaObject()->className(), row.className);
    EXPECT_EQ(w->geometry(), row.geometry);
    EXPECT_EQ(w->isEnabled(), row.enabled);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text();
    // QCheckBox and QPushButton both derive from QAbstractButton, so this branch reads the texts
    // of Check1 and of the three buttons.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    EXPECT_EQ(text.toStdString(), row.text);
    // Every character has a glyph in the control's font: no empty boxes.
    QFontMetrics metrics(w->font());
    // A failing character is printed on its own, so the message names the exact glyph the font
    // lacks.
    for (QChar c : text) EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
  }

  auto* check = Control<QCheckBox>(form, "Check1");
  ASSERT_NE(check, nullptr);
  // checkState rather than isChecked, so a partly checked start would fail as well.
  EXPECT_EQ(check->checkState(), Qt::Unchecked);

  EXPECT_EQ(form.windowTitle().toStdString(), "Vorelda");
  EXPECT_FALSE(form.windowIcon().isNull());
  // Size, minimum and maximum all 665 by 126, so the window cannot be resized.
  EXPECT_EQ(form.size(), QSize(665, 126));
  EXPECT_EQ(form.minimumSize(), QSize(665, 126));
  EXPECT_EQ(form.maximumSize(), QSize(665, 126));
  Qt::WindowFlags flags = form.windowFlags();
  // Only the close button: neither the maximize nor the minimize hint may be set.
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);

  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Measured with the frame included, against the screen's available area; x and y offsets are
  // summed, so 1 and 1 pass while 3 and 0 fail.
  QPoint offset = form.frameGeometry().center() - area.center();
  EXPECT_LE(offset.manhattanLength(), 2) << "the window opens in the centre of the screen: "
      << form.x() << "," << form.y() << " on " << area.width() << "x" << area.height();

  QImage shot = form.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // The picture is written to the build folder for a person to look at; this test does not compare
  // it.
  shot.save(QString::fromUtf8(VORELDA_BUILD_DIR "/window.png"));
}

TEST(WindowLayout, CheckBoxValueFollowsItsState) {
  QCheckBox box;
  // Tristate is set so that all three states can be held by the box.
  box.setTristate(true);
  const std::pair<Qt::CheckState, int> cases[] = {
      {Qt::Unchecked, 0}, {Qt::Checked, 1}, {Qt::PartiallyChecked, 2}};
  for (auto [state, value] : cases) {
    box.setCheckState(state);
    // The expected values are 0, 1 and 2 for unchecked, checked and partly checked.
    EXPECT_EQ(vorelda::CheckValue(box), value) << state;
  }
}

// The status line has the width of its place on the form; a text wider than
// that is cut off, and a cut-off reason tells the user nothing.
TEST(WindowLayout, EveryStatusTextFitsTheStatusLine) {
  // The form is not shown: the label's width comes from its fixed geometry, 216 pixels per the
  // layout table.
  Form1 form;
  auto* label = Control<QLabel>(form, "Label1");
  ASSERT_NE(label, nullptr);

  // Each text EveryStatusText returns is measured in the label's own font; an over-wide one fails
  // with the text printed.
  const std::vector<std::string> texts = vorelda::testing::EveryStatusText();
  QFontMetrics metrics(label->font());
  for (const std::string& text : texts) {
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text)), label->width()) << text;
  }
}

// ---------------------------------------------------------------------------

// Acts on the file dialog while it is up, every tick until it closes: the
// dialog may still be filling its view when the first tick comes. The
// caller deletes the returned timer once the dialog has returned.
QTimer* WhileDialogIsOpen(QObject* owner, std::function<void(QFileDialog*)> act) {
  // The timer belongs to owner, so it goes with the form even if a caller never deletes it.
  auto* timer = new QTimer(owner);
  auto started = std::chrono::steady_clock::now();
  // The slot runs inside the dialog's own event loop, because the click that opened the dialog
  // does not return until it closes; act can therefore run on several ticks before the dialog
  // goes.
  QObject::connect(timer, &QTimer::timeout, owner, [timer, act, started] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // After 30 seconds the timer stops and any modal window is closed, so a dialog that ignores
    // act ends the blocked click instead of hanging the test.
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(30)) {
      timer->stop();
      ADD_FAILURE() << "the file dialog did not do as told";
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    } else if (dialog) {
      act(dialog);
    }
  });
  timer->start(50);
  return timer;
}

TEST(WindowBrowse, ChosenFileFillsBothPathsAndCancelEmptiesTheInput) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The name holds non-ASCII characters and a space, and the checks compare the full path exactly
  // as given.
  const QString path = dir.filePath(QString::fromUtf8("我的 视频.flv"));
  { std::ofstream(path.toStdString()) << "x"; }

  Form1 form;
  form.show();
  auto* text1 = Control<QLineEdit>(form, "Text1");
  auto* text2 = Control<QLineEdit>(form, "Text2");
  auto* browse = Control<QPushButton>(form, "Command2");
  ASSERT_TRUE(text1 && text2 && browse);

  QTimer* driver = WhileDialogIsOpen(&form, [path](QFileDialog* dialog) {
    // The dialog leaves a focused name field as the user typed it.
    if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, reached through QDialog
  });
  // Blocks until the driver accepts the dialog; the driver is deleted afterwards so it cannot act
  // on the next dialog.
  browse->click();
  delete driver;
  EXPECT_EQ(text1->text(), path);
  // The output is the input path with .mp3 appended, the .flv left in place.
  EXPECT_EQ(text2->text(), path + ".mp3");

  driver = WhileDialogIsOpen(&form, [](QFileDialog* dialog) { dialog->reject(); });
  browse->click();
  delete driver;
  // Cancel empties the input, and the output follows with only the suffix left.
  EXPECT_EQ(text1->text(), QString());
  EXPECT_EQ(text2->text(), QString(".mp3"));
}

// ---------------------------------------------------------------------------

struct ConvertCase {
  const char* what;
  Qt::CheckState clip;
  // Texts for Text3 and Text4, set even when the clip box is off; "1" and "60" are the form's own
  // starting values.
  const char* start;
  const char* length;
  double seconds;  // audio expected in the output
};

TEST(WindowRun, StartConvertsWithProgressToAnMp3) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Twelve seconds, so a five-second clip is clearly shorter than the whole file.
  const fs::path video = fs::path(dir.path().toStdString()) / "短片.flv";
  ASSERT_TRUE(MakeVideo(video, 12));

  const ConvertCase cases[] = {
      {"whole file", Qt::Unchecked, "1", "60", 12.0},
      {"clip", Qt::Checked, "2", "5", 5.0},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own output, the video path plus the case name and .mp3, so the clip case
    // cannot pass on the whole-file case's file.
    const fs::path output = video.string() + "." + c.what + ".mp3";
    RecordingForm form;
    form.show();
    Control<QLineEdit>(form, "Text1")->setText(QString::fromStdString(video.string()));
    Control<QLineEdit>(form, "Text2")->setText(QString::fromStdString(output.string()));
    Control<QCheckBox>(form, "Check1")->setCheckState(c.clip);
    Control<QLineEdit>(form, "Text3")->setText(c.start);
    Control<QLineEdit>(form, "Text4")->setText(c.length);

    // The click returns only once the run has ended; every check below reads the finished state at
    // once.
    Control<QPushButton>(form, "Command1")->click();

    ASSERT_FALSE(form.statuses.empty());
    EXPECT_EQ(form.statuses.front(), "开始转换到mp3");
    EXPECT_GT(form.ProgressCount(), 0) << Joined(form.statuses);
    EXPECT_EQ(form.statuses.back(), "转换完成!!!") << Joined(form.statuses);
    EXPECT_EQ(Control<QLabel>(form, "Label1")->text().toStdString(), "转换完成!!!");
    ASSERT_TRUE(fs::exists(output));
    EXPECT_GT(fs::file_size(output), 0u);
    // Within half a second either way, e.g. 11.5 to 12.5 for the whole twelve-second file, or 4.5
    // to 5.5 for the clip.
    EXPECT_NEAR(AudioSeconds(output), c.seconds, 0.5);
    // The MP3 has its header: players show the length it plays for.
    EXPECT_NEAR(ShownSeconds(output), AudioSeconds(output), 0.05);
    EXPECT_TRUE(Control<QPushButton>(form, "Command1")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(form, "Command2")->isEnabled());
    // No run stays behind after the final status, and both buttons are usable again.
    EXPECT_FALSE(form.controller().Running());
    // Every encoder process must be reaped within five seconds of the run's end.
    EXPECT_EQ(Joined(ChildrenAfterWaiting(5000)), "");
  }
}

// A file of sound alone is picked and converted as a video is, whole and
// as a clip, and nothing on the window calls it a failure.
TEST(WindowRun, SoundAloneConvertsLikeAVideo) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path sound = fs::path(dir.path().toStdString()) / "歌 曲.flac";
  // A six-second tone and no picture stream at all.
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440 -t 6 '" +
                         sound.string() + "'").c_str()), 0);
  const fs::path output = sound.string() + ".mp3";

  const ConvertCase cases[] = {
      {"whole file", Qt::Unchecked, "1", "60", 6.0},
      {"clip", Qt::Checked, "1", "3", 3.0},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingForm form;
    // The test folder has no encoder beside it and Debian's on the path
    // needs a video stream: the project's own, which the program carries.
    form.encoder = VORELDA_OWN_ENCODER;
    // Fails at once with the path when the program is not there or not executable, before any run
    // is tried.
    ASSERT_EQ(access(form.encoder.c_str(), X_OK), 0) << form.encoder;
    form.show();
    // Picks the file through Browse, so the output name comes from the same path the dialog
    // returns.
    QTimer* driver = WhileDialogIsOpen(&form, [&sound](QFileDialog* dialog) {
      if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
      dialog->selectFile(QString::fromStdString(sound.string()));
      static_cast<QDialog*>(dialog)->accept();
    });
    Control<QPushButton>(form, "Command2")->click();
    delete driver;
    ASSERT_EQ(Control<QLineEdit>(form, "Text1")->text().toStdString(), sound.string());
    EXPECT_EQ(Control<QLineEdit>(form, "Text2")->text().toStdString(), output.string());
    Control<QCheckBox>(form, "Check1")->setCheckState(c.clip);
    Control<QLineEdit>(form, "Text3")->setText(c.start);
    Control<QLineEdit>(form, "Text4")->setText(c.length);

    Control<QPushButton>(form, "Command1")->click();

    EXPECT_GT(form.ProgressCount(), 0) << Joined(form.statuses);
    // The percentage only grows, up to 100.
    int last = 0;
    for (const std::string& status : form.statuses) {
      const QString text = QString::fromStdString(status);
      if (!text.startsWith(kProgressPrefix)) continue;
      // Takes what follows the prefix up to the first '%', e.g. " 42" from a text with " 42%"
      // there, and reads it as 42; a text with no number there reads as 0.
      const int percent = text.mid(kProgressPrefix.size()).section('%', 0, 0).trimmed().toInt();
      EXPECT_GE(percent, last) << Joined(form.statuses);
      EXPECT_LE(percent, 100) << status;
      last = percent;
    }
    EXPECT_EQ(Control<QLabel>(form, "Label1")->text().toStdString(), "转换完成!!!")
        << Joined(form.statuses);
    // A tenth of a second either way, tighter than for the video case.
    EXPECT_NEAR(AudioSeconds(output), c.seconds, 0.1);
    EXPECT_NEAR(ShownSeconds(output), AudioSeconds(output), 0.05);
    const std::string tip = Control<QLabel>(form, "Label1")->toolTip().toStdString();
    // Neither text may appear in the tooltip of a run whose input has sound alone.
    EXPECT_EQ(tip.find("视频"), std::string::npos) << tip;
    EXPECT_EQ(tip.find("Pos:"), std::string::npos) << tip;
    // One picture per test, taken from the whole-file case only.
    if (c.clip == Qt::Unchecked)
      form.grab().save(QString::fromUtf8(VORELDA_BUILD_DIR "/window-sound.png"));
    EXPECT_EQ(Joined(ChildrenAfterWaiting(5000)), "");
  }
}

TEST(WindowRun, AbortEndsTheRunAndKeepsThePartialFile) {
  // A ten-minute input keeps the run going well past the first progress status, when the abort
  // comes.
  const fs::path video = LongVideo();
  ASSERT_TRUE(fs::exists(video));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path output = fs::path(dir.path().toStdString()) / "long.mp3";

  RecordingForm form;
  form.show();
  Control<QLineEdit>(form, "Text1")->setText(QString::fromStdString(video.string()));
  Control<QLineEdit>(form, "Text2")->setText(QString::fromStdString(output.string()));
  auto* start = Control<QPushButton>(form, "Command1");
  auto* browse = Control<QPushButton>(form, "Command2");
  auto* abort = Control<QPushButton>(form, "Command4");

  // Stays false unless the posted actions ran at all.
  bool busyWhileRunning = false;
  // Posted with a zero timer, so the actions run from the event loop after the progress status
  // call has returned, while the encoder is still working.
  form.onFirstProgress = [&] {
    QTimer::singleShot(0, &form, [&] {
      busyWhileRunning = !start->isEnabled() && !browse->isEnabled() && abort->isEnabled();
      // Calling the slots directly goes past the disabled buttons, so this checks the form's own
      // refusal; an opened dialog here would block, with no driver to close it.
      form.StartClicked();  // a second Start inside the run is refused at once
      form.Browse();        // and so is Browse: no dialog opens
      abort->click();
    });
  };
  start->click();

  EXPECT_TRUE(busyWhileRunning);
  // Exactly one start text shows that the second Start began nothing.
  EXPECT_EQ(form.Count("开始转换到mp3"), 1);
  EXPECT_EQ(form.statuses.back(), "转换中止!!!") << Joined(form.statuses);
  EXPECT_EQ(Control<QLabel>(form, "Label1")->text().toStdString(), "转换中止!!!");
  EXPECT_TRUE(fs::exists(output)) << "the partial file stays";
  // Under half of the 600 seconds, so the encoder stopped early rather than running to the end.
  EXPECT_LT(AudioSeconds(output), 300.0);
  EXPECT_TRUE(start->isEnabled());
  EXPECT_TRUE(browse->isEnabled());
  EXPECT_EQ(Joined(ChildrenAfterWaiting(5000)), "");
}

TEST(WindowRun, CloseDuringARunEndsTheEncoderAndThenTheWindow) {
  const fs::path video = LongVideo();
  ASSERT_TRUE(fs::exists(video));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path output = fs::path(dir.path().toStdString()) / "closed.mp3";

  RecordingForm form;
  form.show();
  Control<QLineEdit>(form, "Text1")->setText(QString::fromStdString(video.string()));
  Control<QLineEdit>(form, "Text2")->setText(QString::fromStdString(output.string()));

  // Starts true, so the check below fails if the posted close never ran.
  bool closedAtOnce = true;
  bool visibleAfterClose = false;
  std::chrono::steady_clock::time_point closedAt;
  form.onFirstProgress = [&] {
    QTimer::singleShot(0, &form, [&] {
      closedAt = std::chrono::steady_clock::now();
      // close() returns false when the close event is refused, here because a run is going.
      closedAtOnce = form.close();
      visibleAfterClose = form.isVisible();
    });
  };
  // The whole program's road: the click and the close are served by the
  // application's own loop, which must end once the window has closed.
  QTimer::singleShot(0, &form, [&] { Control<QPushButton>(form, "Command1")->click(); });
  // Ends the loop with 99 after a minute, so a window that never closes fails the quit-code check
  // instead of hanging the test binary.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(99); });
  guard.start(60000);
  // Returns 0 when the last window has closed, or 99 from the guard.
  const int quitCode = QApplication::exec();
  // From the close to the loop's end: the encoder stopping, then the window closing.
  auto took = std::chrono::steady_clock::now() - closedAt;

  EXPECT_EQ(quitCode, 0) << "the program quits once the window has closed";
  EXPECT_TRUE(form.progressSeen);
  EXPECT_FALSE(closedAtOnce) << "the window waits for the run to end";
  // Still shown right after close(): the window waits for the run to end before it goes.
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_LT(took, std::chrono::seconds(20)) << "the run ends soon after the close";
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.statuses.back(), "转换中止!!!");
  EXPECT_EQ(Joined(ChildrenAfterWaiting(5000)), "");
}

// ---------------------------------------------------------------------------

// A drag from the file manager over the window and the drop, as Qt hands
// them to the window; whether it took each.
struct DragResult {
  bool entered;
  bool dropped;
  // The action left on the drop event after the form handled it.
  Qt::DropAction action;
};

// Sends the enter and then the drop straight to the form; the drop is sent even when the enter was
// refused, so a refusal at each step is seen on its own.
DragResult DragAndDrop(QWidget& form, const QList<QUrl>& urls,
                       Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
  QMimeData data;
  data.setUrls(urls);
  // (300, 30) lies inside Text1's geometry, x 69 to 581 and y 21 to 40 in form coordinates.
  const QPoint over(300, 30);  // over the input field
  QDragEnterEvent enter(over, offered, &data, Qt::LeftButton, Qt::NoModifier);
  enter.setDropAction(Qt::MoveAction);  // what a plain drag from a file manager proposes
  QApplication::sendEvent(&form, &enter);
  QDropEvent drop(QPointF(over), offered, &data, Qt::LeftButton, Qt::NoModifier);
  drop.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(&form, &drop);
  return {enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

struct DropCase {
  const char* what;
  std::vector<QString> names;  // in the scratch folder; a name with "://" is a URL as it is
  // The actions the drag source allows; one case offers only a move.
  Qt::DropActions offered;
  const char* input;  // what Text1 shows after, or null: untouched
};

TEST(WindowDrop, DroppedFileIsTakenAsBrowseTakesIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString a = QString::fromUtf8("我的 视频.flv");
  for (const QString& name : {a, QStringLiteral("b.flv")}) {
    // Each file holds one byte: a drop is judged by its path, not by what the file holds.
    std::ofstream(dir.filePath(name).toStdString()) << "x";
  }
  // A folder, to show that directories are passed over in favour of a later file.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8("文件夹")));

  Form1 form;
  form.show();
  auto* text1 = Control<QLineEdit>(form, "Text1");
  auto* text2 = Control<QLineEdit>(form, "Text2");
  ASSERT_TRUE(text1 && text2);

  // Wherever it lands, a drop reaches the form: no control takes it first.
  EXPECT_TRUE(form.acceptDrops());
  // Every child must refuse drops, or it would take them before the form.
  for (QWidget* child : form.findChildren<QWidget*>())
    EXPECT_FALSE(child->acceptDrops()) << child->objectName().toStdString();

  const Qt::DropActions any = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const DropCase cases[] = {
      {"one file", {a}, any, "我的 视频.flv"},
      {"several files: the first", {"b.flv", a}, any, "b.flv"},
      {"a folder", {"文件夹"}, any, nullptr},
      {"a folder, then a file", {"文件夹", "b.flv"}, any, "b.flv"},
      {"a name that is not there", {"missing.flv"}, any, nullptr},
      {"not a local file", {"https://example.org/v.flv"}, any, nullptr},
      {"only a move offered: the file manager would delete it", {a}, Qt::MoveAction, nullptr},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both fields are reset before every case, so an untouched case can be told apart from one
    // that wrote the same path again.
    text1->setText("before");
    text2->setText("before.mp3");
    QList<QUrl> urls;
    for (const QString& name : c.names)
      urls.push_back(name.contains("://") ? QUrl(name) : QUrl::fromLocalFile(dir.filePath(name)));
    DragResult result = DragAndDrop(form, urls, c.offered);
    // A null input means the form must refuse at both steps and leave both fields as they were.
    if (c.input) {
      const QString input = dir.filePath(QString::fromUtf8(c.input));
      EXPECT_TRUE(result.entered);
      EXPECT_TRUE(result.dropped);
      // The form must turn the proposed move into another action.
      EXPECT_NE(result.action, Qt::MoveAction) << "a move has the file manager delete the file";
      EXPECT_EQ(text1->text().toStdString(), QString(input).toStdString());
      EXPECT_EQ(text2->text().toStdString(), QString(input + ".mp3").toStdString());
    } else {
      EXPECT_FALSE(result.entered);
      EXPECT_FALSE(result.dropped);
      EXPECT_EQ(text1->text().toStdString(), "before");
      EXPECT_EQ(text2->text().toStdString(), "before.mp3");
    }
    if (std::string(c.what) == "one file")
      form.grab().toImage().save(QString::fromUtf8(VORELDA_BUILD_DIR "/window-drop.png"));
  }
}

TEST(WindowDrop, DropDuringARunIsIgnored) {
  const fs::path video = LongVideo();
  ASSERT_TRUE(fs::exists(video));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString input = QString::fromStdString(video.string());
  const QString output = dir.filePath("long.mp3");
  const QString other = dir.filePath("other.flv");
  // One byte is enough: it is only dropped, never converted.
  std::ofstream(other.toStdString()) << "x";

  RecordingForm form;
  form.show();
  auto* text1 = Control<QLineEdit>(form, "Text1");
  auto* text2 = Control<QLineEdit>(form, "Text2");
  text1->setText(input);
  text2->setText(output);

  // Starts as the opposite of what is expected, so the checks fail if the posted drop never
  // happened.
  DragResult during{true, true, Qt::IgnoreAction};
  form.onFirstProgress = [&] {
    QTimer::singleShot(0, &form, [&] {
      // The drop comes while the long encode runs; the abort then ends the run.
      during = DragAndDrop(form, {QUrl::fromLocalFile(other)});
      Control<QPushButton>(form, "Command4")->click();
    });
  };
  Control<QPushButton>(form, "Command1")->click();

  EXPECT_TRUE(form.progressSeen);
  EXPECT_FALSE(during.entered);
  EXPECT_FALSE(during.dropped);
  EXPECT_EQ(text1->text().toStdString(), QString(input).toStdString());
  EXPECT_EQ(text2->text().toStdString(), QString(output).toStdString());
  EXPECT_EQ(form.statuses.back(), "转换中止!!!") << "the run went on to its abort";

  // Once the run is over, drops are taken again.
  EXPECT_TRUE(DragAndDrop(form, {QUrl::fromLocalFile(other)}).dropped);
  // After the run the same drop sets Text1 as usual.
  EXPECT_EQ(text1->text().toStdString(), QString(other).toStdString());
  EXPECT_EQ(Joined(ChildrenAfterWaiting(5000)), "");
}

// ---------------------------------------------------------------------------

// The status line's tooltip as it pops up, saved as a picture.
void SaveTooltip(QWidget& form, const char* file) {
  auto* label = form.findChild<QLabel*>("Label1");
  QApplication::processEvents();  // the form is shown before its tooltip can be
  // Shown at a point 10 right and 5 down inside the label, mapped to screen coordinates.
  QToolTip::showText(label->mapToGlobal(QPoint(10, 5)), label->toolTip(), label);
  // Up to 50 rounds of events with 10 ms sleeps, about half a second, before the test fails.
  for (int i = 0; i < 50; ++i) {
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // QTipLabel is the class of Qt's tooltip window, a top-level widget of its own, so it is
      // searched for among the top-level widgets.
      if (QString(w->metaObject()->className()) == "QTipLabel" && w->isVisible()) {
        w->grab().save(QString::fromUtf8(VORELDA_BUILD_DIR "/") + file);
        QToolTip::hideText();
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "no tooltip showed for " << file;
}

std::string TipOf(QWidget& form) {
  return form.findChild<QLabel*>("Label1")->toolTip().toStdString();
}

TEST(WindowQueue, DropOfSeveralConvertsEachAndSumsUp) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path folder = dir.path().toStdString();
  // The third is plain text under a video name, so it fails on its own while the other three
  // convert.
  const std::vector<std::string> names = {"甲 片.flv", "乙.flv", "不是视频.flv", "丙.flv"};
  for (const std::string& name : names) {
    if (name == "不是视频.flv")
      std::ofstream(folder / name) << "just some text, no video";
    else
      ASSERT_TRUE(MakeVideo(folder / name, 3));
  }

  RecordingForm form;
  form.show();
  QList<QUrl> urls;
  for (const std::string& name : names)
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString((folder / name).string())));
  ASSERT_TRUE(DragAndDrop(form, urls).dropped);

  // The window shows the first and waits for Start, with the list in the tooltip.
  auto* text1 = Control<QLineEdit>(form, "Text1");
  auto* label = Control<QLabel>(form, "Label1");
  EXPECT_EQ(text1->text().toStdString(), (folder / names[0]).string());
  EXPECT_EQ(Control<QLineEdit>(form, "Text2")->text().toStdString(),
            (folder / names[0]).string() + ".mp3");
  // Four files chosen, and the run waits for Start.
  EXPECT_EQ(label->text().toStdString(), "已选4个视频, 点击开始转换");
  for (const std::string& name : names) EXPECT_NE(TipOf(form).find(name), std::string::npos);
  form.grab().save(QString::fromUtf8(VORELDA_BUILD_DIR "/window-queue-chosen.png"));
  SaveTooltip(form, "window-queue-chosen-tip.png");

  std::vector<std::string> inputsSeen;
  bool secondShot = false;
  // onShown sees each line once it is on the label, so Text1 at that moment is the input of the
  // file being started.
  form.onShown = [&](const std::string& line) {
    if (line.find("开始转换到mp3") != std::string::npos) inputsSeen.push_back(text1->text().toStdString());
    // rfind from position 0 is a starts-with test; the pictures are taken once, on the second
    // file's first progress line.
    if (!secondShot && line.rfind("第 2/4 个 正在转换", 0) == 0) {
      secondShot = true;
      form.grab().save(QString::fromUtf8(VORELDA_BUILD_DIR "/window-queue-running.png"));
      SaveTooltip(form, "window-queue-running-tip.png");
      EXPECT_NE(TipOf(form).find("转换完成!!!  " + (folder / names[0]).string()), std::string::npos)
          << "the finished file is listed while the next runs";
    }
  };
  Control<QPushButton>(form, "Command1")->click();

  EXPECT_TRUE(secondShot) << Joined(form.shown);
  std::vector<std::string> expected;
  for (const std::string& name : names) expected.push_back((folder / name).string());
  // Text1 is recorded each time the start text shows, so this list gives the order in which runs
  // began.
  EXPECT_EQ(inputsSeen, expected) << "each file in turn, in the order dropped";
  // Three done and one failed out of the four dropped.
  EXPECT_EQ(label->text().toStdString(), "转换结束!!! 完成3个, 失败1个") << Joined(form.shown);
  // The failed one heads the list, with its own reason.
  const std::string tip = TipOf(form);
  // rfind at 0 returning 0 means the tip begins with the failed file's line, its reason included.
  EXPECT_EQ(tip.rfind("转换失败!!! 无法识别的视频格式  " + (folder / names[2]).string(), 0), 0u) << tip;
  for (const std::string& name : {names[0], names[1], names[3]}) {
    const fs::path mp3 = folder / (name + ".mp3");
    EXPECT_NE(tip.find("转换完成!!!  " + (folder / name).string()), std::string::npos) << tip;
    ASSERT_TRUE(fs::exists(mp3)) << mp3;
    EXPECT_NEAR(AudioSeconds(mp3), 3.0, 0.5) << mp3;
  }
  // Start again converts them all again: the window shows the first.
  EXPECT_EQ(text1->text().toStdString(), expected.front());
  form.grab().save(QString::fromUtf8(VORELDA_BUILD_DIR "/window-queue-summary.png"));
  SaveTooltip(form, "window-queue-summary-tip.png");
  EXPECT_EQ(Joined(ChildrenAfterWaiting(5000)), "");
}

TEST(WindowQueue, AbortEndsTheRunningOneAndTheRest) {
  const fs::path video = LongVideo();
  ASSERT_TRUE(fs::exists(video));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path folder = dir.path().toStdString();
  const fs::path first = folder / "long.flv";
  const fs::path second = folder / "short.flv";
  // A link to the long video keeps the first file busy until the abort, without making a second
  // ten-minute file.
  fs::create_symlink(video, first);
  // Two seconds, so it would have finished quickly had it been started.
  ASSERT_TRUE(MakeVideo(second, 2));

  RecordingForm form;
  form.show();
  ASSERT_TRUE(DragAndDrop(form, {QUrl::fromLocalFile(QString::fromStdString(first.string())),
                                 QUrl::fromLocalFile(QString::fromStdString(second.string()))})
                  .dropped);
  form.onFirstProgress = [&] {
    QTimer::singleShot(0, &form, [&] { Control<QPushButton>(form, "Command4")->click(); });
  };
  Control<QPushButton>(form, "Command1")->click();

  EXPECT_EQ(form.Count("开始转换到mp3"), 1) << "the second never starts";
  // The aborted file counts as neither done nor failed, and the unstarted one as neither.
  EXPECT_EQ(Control<QLabel>(form, "Label1")->text().toStdString(), "转换中止!!! 完成0个, 失败0个");
  EXPECT_NE(TipOf(form).find("未转换  " + second.string()), std::string::npos) << TipOf(form);
  // No output file appears for the file that never started.
  EXPECT_FALSE(fs::exists(second.string() + ".mp3"));
  EXPECT_TRUE(Control<QPushButton>(form, "Command1")->isEnabled());
  EXPECT_EQ(Joined(ChildrenAfterWaiting(5000)), "");
}

TEST(WindowCommandLine, OneFileFillsTheWindowAndSeveralMakeAQueue) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The current folder is saved and restored at the end, since the test changes it for the whole
  // process.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  const std::string a = "我的 视频 🎵.flv";
  // Written relative to the current folder, which is the temporary one.
  std::ofstream(a) << "x";
  const std::string full = (fs::path(dir.path().toStdString()) / a).string();

  Form1 form;
  form.show();
  auto* text1 = Control<QLineEdit>(form, "Text1");
  auto* text2 = Control<QLineEdit>(form, "Text2");
  auto* label = Control<QLabel>(form, "Label1");

  form.TakeFiles({a});  // a name as a terminal gives it: from the current folder
  EXPECT_EQ(text1->text().toStdString(), full);
  EXPECT_EQ(text2->text().toStdString(), full + ".mp3");
  EXPECT_EQ(label->text().toStdString(), "设置输入视频和输出路径后点击开始");

  form.TakeFiles({full, "/nowhere/gone.flv"});  // a missing one fails later, on its own line
  EXPECT_EQ(text1->text().toStdString(), full);
  EXPECT_EQ(label->text().toStdString(), "已选2个视频, 点击开始转换");
  // The queue holds both names, the one that does not exist included.
  EXPECT_EQ(form.queue().Files().size(), 2u);

  form.TakeFiles({full});
  EXPECT_EQ(label->text().toStdString(), "设置输入视频和输出路径后点击开始")
      << "one file again: the queue's words go";
  QDir::setCurrent(saved);
}

TEST(WindowPaths, OutputFollowsTheInputAndAnEmptyOneIsRefused) {
  RecordingForm form;
  form.show();
  auto* text1 = Control<QLineEdit>(form, "Text1");
  auto* text2 = Control<QLineEdit>(form, "Text2");

  text1->setText("/v/a.flv");
  // Setting Text1 from code fills Text2 as well.
  EXPECT_EQ(text2->text(), "/v/a.flv.mp3");
  text1->setText("/v/b.flv");
  EXPECT_EQ(text2->text(), "/v/b.flv.mp3") << "the old default follows";
  text2->setText("/m/song.mp3");
  text1->setText("/v/c.flv");
  EXPECT_EQ(text2->text(), "/m/song.mp3") << "an output the user chose stays";

  text2->clear();
  // With no output path the click stops at once with its own failure text.
  Control<QPushButton>(form, "Command1")->click();
  EXPECT_EQ(Control<QLabel>(form, "Label1")->text().toStdString(), "转换失败!!! 请设置输出mp3路径");
  // The run never got as far as writing.
  EXPECT_EQ(form.Count("转换失败!!! 无法写入输出文件"), 0);
  // A shorter wait, since no process should have started at all.
  EXPECT_EQ(Joined(ChildrenAfterWaiting(2000)), "");
}

}  // namespace

int main(int argc, char** argv) {
  // Listing the tests needs an application too, and no display is at hand.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  // Made after InitGoogleTest has taken its own flags out of argc and argv, so Qt sees only the
  // rest; it lives until RUN_ALL_TESTS returns, as every test's widgets need it.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
