// tnpInfo's dispatch: the command-line switch, resolved by the settings library's executer,
// chooses the one window the program shows.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpSettings.h"

#include <QWidget>

#include <memory>
#include <string>

// The window for the switch, not yet shown; none after the box for a switch that names no
// window of this program.
[[nodiscard]] std::unique_ptr<QWidget> CreateInfoWindow(const std::string& argument, tnpSettings::IExecuter& executer);
