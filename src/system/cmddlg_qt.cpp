// The Open and Save As dialogs over Qt's file dialog.
#include "system/cmddlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include "system/filter.h"

namespace vorelda {
namespace {

constexpr int kMaxFileName = 255;    // characters of the name shown first
constexpr int32_t kOverwritePrompt = 0x2;  // the Windows option bit

std::string Cancelled() { return std::string(1, '\0'); }

QString FirstCharacters(const QString& text, int count) {
  if (text.size() <= count) return text;
  int cut = count;
  if (text.at(cut - 1).isHighSurrogate()) --cut;  // keep pairs whole
  return text.left(cut);
}

// The dialog writes the files clicked in its list into its name field, several
// as "a" "b", and on every change of that field selects in the list what the
// field names, read by those quotes. A clicked name that holds quotes then
// names more: say "hi".flv also picks the folder hi beside it, and Open
// goes into that folder instead; "".flv picks the folder itself. Only what
// the user types is looked up; what the dialog wrote itself came from the
// list. (Without the slot, in another Qt, nothing changes.)
void LookUpOnlyTypedNames(QFileDialog& dialog) {
  auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
  if (field == nullptr) return;
  if (QObject::disconnect(field, SIGNAL(textChanged(QString)), &dialog,
                          SLOT(_q_autoCompleteFileName(QString))))
    QObject::connect(field, SIGNAL(textEdited(QString)), &dialog,
                     SLOT(_q_autoCompleteFileName(QString)));
}

}  // namespace

std::string CmdDlg(int16_t dlgType, const std::optional<std::string>& dialogTitle,
                   const std::optional<std::string>& filter, int32_t filterIndex,
                   int32_t flags, const std::optional<std::string>& initialDir,
                   const std::optional<std::string>& fileName, intptr_t /*hwnd*/) {
  // Widgets need the application object; without it there is no dialog.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return Cancelled();

  QFileDialog dialog;
  if (dialogTitle) dialog.setWindowTitle(QString::fromStdString(*dialogTitle));

  if (dlgType != 0) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((flags & kDlgAllowMultiSelect) != 0 ? QFileDialog::ExistingFiles
                                                           : QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (flags & kOverwritePrompt) == 0);
  }

  if (filter && !filter->empty()) {
    QStringList names;
    for (const std::string& name : NameFilters(*filter)) names << QString::fromStdString(name);
    if (!names.isEmpty()) {
      dialog.setNameFilters(names);
      int index = filterIndex >= 1 && filterIndex <= names.size() ? filterIndex - 1 : 0;
      dialog.selectNameFilter(names.at(index));
    }
  }

  QString folder = initialDir && !initialDir->empty() ? QString::fromStdString(*initialDir)
                                                      : QDir::currentPath();
  dialog.setDirectory(folder);
  if (fileName && !fileName->empty()) {
    dialog.selectFile(FirstCharacters(QString::fromStdString(*fileName), kMaxFileName));
  }

  LookUpOnlyTypedNames(dialog);
  if (dialog.exec() != QDialog::Accepted) return Cancelled();
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return Cancelled();
  if (chosen.size() == 1) return chosen.first().toStdString();
  // Several, as the Windows dialog lists them: the folder, then each name.
  std::string list = QFileInfo(chosen.first()).absolutePath().toStdString();
  list += '\0';
  for (const QString& file : chosen) {
    list += QFileInfo(file).fileName().toStdString();
    list += '\0';
  }
  return list;
}

}  // namespace vorelda
