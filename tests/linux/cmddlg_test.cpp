// Drives the real file dialog: a timer finds it once it is shown, writes
// down what it shows, then accepts or rejects it.
#include "system/cmddlg.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorelda {
namespace {

const std::string kCancelled(1, '\0');

struct Seen {
  bool found = false;
  bool otherModal = false;  // a second modal window (a message box) showed up
  QString title;
  QStringList nameFilters;
  QString selectedNameFilter;
  QString directory;
  QString fileNameField;
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
  QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
};

// Watches for the dialog while CmdDlg runs its modal loop. `act` ends the
// dialog; a dialog still open after 60 s is rejected so no test hangs.
class DialogDriver {
 public:
  explicit DialogDriver(std::function<void(QFileDialog*)> act) : act_(std::move(act)) {
    clock_.start();
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  const Seen& seen() const { return seen_; }

 private:
  void Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) {
      seen_.otherModal = true;
      modal->close();
      return;
    }
    if (clock_.elapsed() > 60000) {
      dialog->reject();
      return;
    }
    if (seen_.found || !dialog->isVisible()) return;
    seen_.found = true;
    seen_.title = dialog->windowTitle();
    seen_.nameFilters = dialog->nameFilters();
    seen_.selectedNameFilter = dialog->selectedNameFilter();
    seen_.directory = dialog->directory().absolutePath();
    if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
      seen_.fileNameField = edit->text();
    }
    seen_.acceptMode = dialog->acceptMode();
    seen_.fileMode = dialog->fileMode();
    act_(dialog);
  }

  std::function<void(QFileDialog*)> act_;
  QTimer timer_;
  QElapsedTimer clock_;
  Seen seen_;
};

void Reject(QFileDialog* dialog) { dialog->reject(); }

std::function<void(QFileDialog*)> Choose(const QString& path) {
  return [path](QFileDialog* dialog) {
    dialog->selectFile(path);
    // A name not yet on disk is typed, as a user does in the Save As dialog.
    if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
      edit->setText(QFileInfo(path).fileName());
    }
    static_cast<QDialog*>(dialog)->accept();  // runs QFileDialog's own checks
  };
}

// The dialog's file list as the user sees it: the list or the detail view.
QAbstractItemView* FileView(QFileDialog* dialog) {
  for (const char* name : {"listView", "treeView"}) {
    auto* view = dialog->findChild<QAbstractItemView*>(name);
    if (view != nullptr && view->isVisible()) return view;
  }
  return nullptr;
}

// What a user does in the Open dialog: clicks the rows of `clicked` in its
// file list, the first plainly and the others with Ctrl held, then types
// `typed` into the name field if it is not empty, and clicks Open.
// `closed` says whether that ended the dialog; one left open is cancelled.
std::function<void(QFileDialog*)> ClickAndOpen(QStringList clicked, bool* closed,
                                               QString typed = QString()) {
  return [clicked, closed, typed](QFileDialog* dialog) {
    *closed = false;
    QAbstractItemView* view = FileView(dialog);
    auto* model = view != nullptr ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
    ASSERT_NE(model, nullptr);
    // The model reads the folder on a thread of its own: wait for the rows.
    QElapsedTimer clock;
    clock.start();
    auto listed = [&] {
      for (const QString& path : clicked) {
        const QModelIndex row = model->index(path);
        if (!row.isValid() || view->visualRect(row).isEmpty()) return false;
      }
      return true;
    };
    while (!listed() && clock.elapsed() < 10000) {
      QCoreApplication::processEvents();
      QThread::msleep(10);
    }
    ASSERT_TRUE(listed()) << "the dialog did not list the files";
    // A user works in the window in front, where the keys go.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    for (int i = 0; i < clicked.size(); ++i) {
      const QModelIndex row = model->index(clicked[i]);
      view->scrollTo(row);
      QTest::mouseClick(view->viewport(), Qt::LeftButton,
                        i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                        view->visualRect(row).center());
    }
    if (!typed.isEmpty()) {
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(edit, nullptr);
      edit->setFocus();
      ASSERT_TRUE(edit->hasFocus());
      edit->selectAll();
      // Key by key, as the keyboard gives them; QTest's own typing knows
      // no Chinese.
      for (QChar c : typed) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
      }
    }
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    QPushButton* open = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    *closed = !dialog->isVisible();
    if (!*closed) dialog->reject();
  };
}

// The paths in a result, in order: one path, or the folder and each name.
std::vector<std::string> ResultPaths(const std::string& result) {
  std::vector<std::string> texts;
  size_t at = 0;
  while (at < result.size()) {
    size_t end = result.find('\0', at);
    if (end == std::string::npos) end = result.size();
    if (end == at) break;
    texts.push_back(result.substr(at, end - at));
    at = end + 1;
  }
  if (texts.size() <= 1) return texts;
  std::vector<std::string> paths;
  for (size_t i = 1; i < texts.size(); ++i) paths.push_back(texts.front() + "/" + texts[i]);
  std::sort(paths.begin(), paths.end());
  return paths;
}

class CmdDlgQtTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    savedCurrent_ = QDir::currentPath();
  }
  void TearDown() override { QDir::setCurrent(savedCurrent_); }

  QString MakeFile(const QString& name) {
    QString path = QDir(folder_.path()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return path;
  }
  std::string Folder() const { return folder_.path().toStdString(); }

  QTemporaryDir folder_;
  QString savedCurrent_;
};

std::string Open(const std::optional<std::string>& initialDir) {
  return CmdDlg(-1, std::nullopt, std::nullopt, 1, 0, initialDir, std::nullopt, 0);
}

TEST_F(CmdDlgQtTest, OpenReturnsTheChosenPathInUtf8) {
  QString path = MakeFile(QString::fromUtf8("视频 片段.flv"));
  DialogDriver driver(Choose(path));
  std::string result = Open(Folder());
  ASSERT_TRUE(driver.seen().found);
  EXPECT_EQ(result, path.toStdString());
  EXPECT_EQ(driver.seen().directory, folder_.path());
  EXPECT_FALSE(driver.seen().otherModal);
}

TEST_F(CmdDlgQtTest, CancelReturnsOneNulCharacter) {
  for (int16_t type : {int16_t{-1}, int16_t{0}}) {
    DialogDriver driver(Reject);
    std::string result = CmdDlg(type, std::nullopt, std::nullopt, 1, 0, Folder(), "a.flv", 0);
    ASSERT_TRUE(driver.seen().found) << "type " << type;
    EXPECT_EQ(result, kCancelled) << "type " << type;
  }
}

TEST_F(CmdDlgQtTest, NonzeroTypeOpensAndZeroSaves) {
  struct Case {
    int16_t type;
    QFileDialog::AcceptMode mode;
  };
  QString titles[3];
  const Case cases[] = {{-1, QFileDialog::AcceptOpen}, {1, QFileDialog::AcceptOpen},
                        {0, QFileDialog::AcceptSave}};
  for (int i = 0; i < 3; ++i) {
    DialogDriver driver(Reject);
    CmdDlg(cases[i].type, std::nullopt, std::nullopt, 1, 0, Folder(), std::nullopt, 0);
    ASSERT_TRUE(driver.seen().found) << "type " << cases[i].type;
    EXPECT_EQ(driver.seen().acceptMode, cases[i].mode) << "type " << cases[i].type;
    if (cases[i].mode == QFileDialog::AcceptOpen) {
      EXPECT_EQ(driver.seen().fileMode, QFileDialog::ExistingFile) << "type " << cases[i].type;
    }
    titles[i] = driver.seen().title;
  }
  // An absent title leaves the toolkit's own, which names the kind of dialog.
  EXPECT_EQ(titles[0], titles[1]);
  EXPECT_NE(titles[0], titles[2]);
}

TEST_F(CmdDlgQtTest, SaveReturnsANewNameAndDoesNotAskBeforeOverwriting) {
  QString fresh = QDir(folder_.path()).filePath("new.mp3");
  {
    DialogDriver driver(Choose(fresh));
    std::string result = CmdDlg(0, std::nullopt, std::nullopt, 1, 0, Folder(), std::nullopt, 0);
    EXPECT_EQ(result, fresh.toStdString());
  }
  QString existing = MakeFile("old.mp3");
  {
    DialogDriver driver(Choose(existing));
    std::string result = CmdDlg(0, std::nullopt, std::nullopt, 1, 0, Folder(), std::nullopt, 0);
    EXPECT_EQ(result, existing.toStdString());
    EXPECT_FALSE(driver.seen().otherModal);
  }
}

TEST_F(CmdDlgQtTest, TitleAndFiltersReachTheDialog) {
  const std::string filter = "视频|*.avi;*.flv|全部|*.*|";
  const QStringList names = {QString::fromUtf8("视频 (*.avi *.flv)"), QString::fromUtf8("全部 (*)")};
  struct Case {
    int32_t index;
    int selected;
  };
  for (Case c : {Case{1, 0}, Case{2, 1}, Case{0, 0}, Case{3, 0}, Case{-1, 0}}) {
    DialogDriver driver(Reject);
    CmdDlg(-1, "选择视频", filter, c.index, 0, Folder(), std::nullopt, 0);
    ASSERT_TRUE(driver.seen().found) << "index " << c.index;
    EXPECT_EQ(driver.seen().title, QString::fromUtf8("选择视频"));
    EXPECT_EQ(driver.seen().nameFilters, names);
    EXPECT_EQ(driver.seen().selectedNameFilter, names.at(c.selected)) << "index " << c.index;
  }
}

TEST_F(CmdDlgQtTest, AbsentOrEmptyFolderMeansTheCurrentDirectory) {
  ASSERT_TRUE(QDir::setCurrent(folder_.path()));
  for (const std::optional<std::string>& dir : {std::optional<std::string>(),
                                                 std::optional<std::string>("")}) {
    DialogDriver driver(Reject);
    Open(dir);
    ASSERT_TRUE(driver.seen().found);
    EXPECT_EQ(driver.seen().directory, folder_.path()) << (dir ? "empty" : "absent");
  }
}

TEST_F(CmdDlgQtTest, FileNameIsShownCutTo255Characters) {
  struct Case {
    QString name;
    QString shown;
  };
  QString latin(300, QChar('a'));
  QString chinese = QString::fromUtf8("视").repeated(300);
  for (const Case& c : {Case{"short.flv", "short.flv"}, Case{latin, latin.left(255)},
                        Case{chinese, chinese.left(255)}}) {
    DialogDriver driver(Reject);
    CmdDlg(0, std::nullopt, std::nullopt, 1, 0, Folder(), c.name.toStdString(), 0);
    ASSERT_TRUE(driver.seen().found);
    EXPECT_EQ(driver.seen().fileNameField, c.shown) << "length " << c.name.size();
  }
}

TEST_F(CmdDlgQtTest, MultipleChoiceReturnsTheFolderAndEachName) {
  const QString a = MakeFile(QString::fromUtf8("甲 片.flv"));
  const QString b = MakeFile("b.flv");
  const int32_t several = kDlgAllowMultiSelect | kDlgExplorer;
  {
    DialogDriver driver([](QFileDialog* dialog) {
      if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
        edit->setText(QString::fromUtf8("\"甲 片.flv\" \"b.flv\""));
      static_cast<QDialog*>(dialog)->accept();
    });
    std::string result = CmdDlg(-1, std::nullopt, std::nullopt, 1, several, Folder(), std::nullopt, 0);
    EXPECT_EQ(driver.seen().fileMode, QFileDialog::ExistingFiles);
    const std::string list = Folder() + '\0' + "甲 片.flv" + '\0' + "b.flv" + '\0';
    EXPECT_EQ(result, list);
  }
  {
    // One file comes back as its path, as without the option.
    DialogDriver driver(Choose(b));
    EXPECT_EQ(CmdDlg(-1, std::nullopt, std::nullopt, 1, several, Folder(), std::nullopt, 0),
              b.toStdString());
  }
}

TEST_F(CmdDlgQtTest, ClickedFilesOpenWhateverTheirNames) {
  // The dialog writes the clicked files into its name field, several as
  // "a" "b". A name with quotes in it, read back from there, also names
  // what stands between its quotes: the folder itself for "", the folder
  // hi beside say "hi".flv, the file b.flv beside "b.flv" remix.flv.
  const QString quoted = MakeFile("say \"hi\".flv");
  ASSERT_TRUE(QDir(folder_.path()).mkdir("hi"));
  const QString quotes = MakeFile("\"\".flv");
  const QString remix = MakeFile("\"b.flv\" remix.flv");
  const QString plain = MakeFile("b.flv");
  const QString other = MakeFile(QString::fromUtf8("甲 片.flv"));
  const QString inch = MakeFile("12\" single.flac");
  struct Case {
    const char* what;
    int32_t flags;
    QStringList clicked;
    QString typed;      // then typed into the name field
    QStringList opened;  // empty: the clicked ones
  };
  const int32_t several = kDlgAllowMultiSelect | kDlgExplorer;
  const Case cases[] = {
      {"one plain name", several, {plain}},
      {"a quoted word that names a folder beside it", several, {quoted}},
      {"a name of quotes alone", several, {quotes}},
      {"a quoted word that names a file beside it", several, {remix}},
      {"one quote", several, {inch}},
      {"one file only, a quoted word naming a folder", 0, {quoted}},
      {"several plain names", several, {other, plain}},
      {"several, with quotes among them", several, {plain, quoted, remix, inch}},
      {"clicked, then another name typed", several, {quoted}, "b.flv", {plain}},
      {"clicked, then two names typed", several, {remix}, QString::fromUtf8("\"甲 片.flv\" \"b.flv\""),
       {other, plain}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool closed = false;
    DialogDriver driver(ClickAndOpen(c.clicked, &closed, c.typed));
    std::string result =
        CmdDlg(-1, std::nullopt, std::nullopt, 1, c.flags, Folder(), std::nullopt, 0);
    ASSERT_TRUE(driver.seen().found);
    EXPECT_TRUE(closed) << "Open left the dialog up";
    EXPECT_FALSE(driver.seen().otherModal) << "the dialog said a file was not there";
    const QStringList& opened = c.opened.isEmpty() ? c.clicked : c.opened;
    std::vector<std::string> expected;
    for (const QString& path : opened) expected.push_back(path.toStdString());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ResultPaths(result), expected);
    if (opened.size() == 1) EXPECT_EQ(result, opened.front().toStdString());
  }
}

}  // namespace
}  // namespace vorelda

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Without an application object there is no dialog to show: a cancel.
  if (vorelda::CmdDlg(-1, std::nullopt, std::nullopt, 1, 0, std::nullopt, std::nullopt, 0) !=
      std::string(1, '\0')) {
    fprintf(stderr, "CmdDlg without an application did not return the cancel text\n");
    return 1;
  }
  // Test discovery runs this program too, with no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
