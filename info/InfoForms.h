// What the information program's windows share: centring, controls whose texts are data, and
// the activation work that runs once the window is on the screen.
#pragma once

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace info_forms {

inline void CentreOnScreen(QWidget* window) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  }
}

// The control shows data, so a language switch while the window lives leaves its text alone.
inline void KeepTexts(QObject* control) { control->setProperty("tnpKeepTexts", true); }

// Runs the window's activation work from the event loop, after the window is shown, so the work
// may show boxes and close the window.
template <typename Window>
void ActivateLater(Window* window) {
  QMetaObject::invokeMethod(window, [window] { window->FormActivate(); }, Qt::QueuedConnection);
}

}  // namespace info_forms
