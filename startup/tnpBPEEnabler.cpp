// tnpBPEEnabler: prepares a PE Builder installation to carry the suite. Its arguments are
// ignored and its texts are its own (English).
#include "common/tnpTools.h"
#include "startup/MainWindowUnit.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TMainWindow window;
  window.show();
  return QApplication::exec();
}
