// What the information program's windows share: centring, controls whose texts are data, and
// the activation work that runs once the window is on the screen.
#pragma once

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include "runtime/TNXFormCtrl.h"

namespace info_forms {

inline void CentreOnScreen(QWidget* window) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  }
}

// The window's form control as every window of the program sets it up (in the taskbar, its title
// as the application's), centred before its placement is loaded.
inline TTNXFormCtrl* MakeFormCtrl(QWidget* window, bool reconfigure_font, bool load_window_size) {
  auto* form_ctrl = new TTNXFormCtrl(window);
  form_ctrl->SetShowInTaskbar(true);
  form_ctrl->SetShowFormTitleAsAppTitle(true);
  form_ctrl->SetReconfigureFont(reconfigure_font);
  form_ctrl->SetLoadWindowSize(load_window_size);
  CentreOnScreen(window);
  form_ctrl->Loaded();
  return form_ctrl;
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
