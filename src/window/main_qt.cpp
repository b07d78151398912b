#include <string>
#include <vector>

#include <QApplication>
#include <QStringList>

#include "window/form1_qt.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  vorelda::Form1 form;
  form.show();
  // What is left after Qt's own options: the videos to open.
  std::vector<std::string> files;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) files.push_back(args.at(i).toStdString());
  form.TakeFiles(files);
  return app.exec();
}
