/*
 * Adapts Qt drag-and-drop to the shared filter: URLs become DropItems checked on disk with
 * QFileInfo, and AcceptAsCopy picks the drop action.
 */
#include "window/drop_qt.h"

#include <vector>

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "window/drop.h"

namespace vorelda {

std::vector<std::string> DroppedInputs(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  std::vector<DropItem> items;
  for (const QUrl& url : data->urls()) {
    DropItem item;
    // A URL that is not local stays an empty, non-file item, which the filter drops.
    if (url.isLocalFile()) {
      const QString path = url.toLocalFile();
      item.name = path.toStdString();
      item.isFile = QFileInfo(path).isFile();
    }
    items.push_back(item);
  }
  return DroppedInputs(items);
}

bool AcceptAsCopy(QDropEvent* event) {
  // Copy is tried before link, so a drag that offers both is taken as a copy.
  for (Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
    if (event->possibleActions() & action) {
      event->setDropAction(action);
      event->accept();
      return true;
    }
  }
  event->ignore();
  return false;
}

void AcceptFileDrops(QWidget* form) {
  for (QWidget* child : form->findChildren<QWidget*>()) child->setAcceptDrops(false);
  form->setAcceptDrops(true);
}

}  // namespace vorelda
