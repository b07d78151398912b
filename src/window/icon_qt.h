// The program's icon, drawn at start-up.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace vorelda {

QIcon ProgramIcon();

// The same picture at one size, for the desktop's icon theme.
QPixmap ProgramIconPixmap(int size);

}  // namespace vorelda
