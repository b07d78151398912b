#include <QApplication>

#include "window/form1_qt.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  vorelda::Form1 form;
  form.show();
  return app.exec();
}
