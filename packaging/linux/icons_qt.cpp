// Writes the window's icon as PNG files for the hicolor theme:
// icons_qt DIR SIZE... makes DIR/<size>x<size>/apps/vorelda.png.
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QString>

#include <cstdio>

#include "window/icon_qt.h"

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: icons_qt DIR SIZE...\n");
    return 2;
  }
  for (int i = 2; i < args.size(); ++i) {
    bool ok = false;
    int size = args[i].toInt(&ok);
    if (!ok || size <= 0) return 2;
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
    if (!QDir().mkpath(dir)) return 1;
    if (!vorelda::ProgramIconPixmap(size).save(dir + QStringLiteral("/vorelda.png"), "PNG")) return 1;
  }
  return 0;
}
