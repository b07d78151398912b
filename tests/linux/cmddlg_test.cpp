// Drives the real file dialog: a timer finds it once it is shown, writes
// down what it shows, then accepts or rejects it.
#include "system/cmddlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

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
