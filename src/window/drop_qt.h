// Files dragged onto the main window from the file manager.
#pragma once

#include <string>
#include <vector>

class QDropEvent;
class QMimeData;
class QWidget;

namespace vorelda {

// The inputs the dragged data gives (UTF-8): its local URLs that name a
// file, in order. None when it holds no such file.
std::vector<std::string> DroppedInputs(const QMimeData* data);

// Accepts the drag or drop as a copy (or else a link), never as a move: the
// window only reads the name, and a move would have the file manager delete
// the file. False, and the event left ignored, when neither is offered.
bool AcceptAsCopy(QDropEvent* event);

// Lets the form take dropped files wherever they land on it: its text
// fields would otherwise take the dragged names as typed text.
void AcceptFileDrops(QWidget* form);

}  // namespace vorelda
