// One QApplication for a test program, on Qt's offscreen platform.
#pragma once

#include <QApplication>

#include <cstdlib>

namespace platform::testing {

inline QApplication& qt_app() {
  static int argc = 1;
  static char name[] = "tnp-test";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never destroyed: at exit Qt's own globals may already be gone, and tearing the
  // application down after them crashes (seen with input devices of the offscreen platform).
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace platform::testing
