// A second program on the machine's message bus: reports each news it receives on stdout, and
// broadcasts the configuration message itself when told to on stdin ("config"); "quit" ends it.
#include "runtime/TNXSysEvents.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TTNXSysEvents events;
  events.OnConfigChange = [](TTNXSysEvents*) { std::cout << "config" << std::endl; };
  events.OnNewItemInstalled = [](TTNXSysEvents*) { std::cout << "newitem" << std::endl; };
  events.OnSettingChange = [](TTNXSysEvents*, const std::string& section) {
    std::cout << "setting " << section << std::endl;
  };
  std::cout << (events.Connected() ? "ready" : "no-bus") << std::endl;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    std::string line;
    if (!std::getline(std::cin, line) || line == "quit") {
      app.quit();
      return;
    }
    if (line == "config") events.ExecConfigChange();
    if (line == "newitem") events.ExecNewItemInstalled();
    std::cout << "sent " << line << std::endl;
  });
  return app.exec();
}
