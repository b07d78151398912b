// The program's icon, drawn at start-up.
#pragma once

#include <QIcon>

namespace vorelda {

QIcon ProgramIcon();

}  // namespace vorelda
