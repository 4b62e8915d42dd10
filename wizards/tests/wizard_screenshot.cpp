// Installs the suite into a machine of its own, shows the wizard window over it and saves the
// welcome page, the start page and first step of a wizard and its finish page as pictures (for a
// look under a real or virtual display; not run by CTest).
// Usage: wizards_screenshot_test <picture prefix> [language code, e.g. DE]
#include "common/tnpTools.h"
#include "platform/install.h"
#include "platform/machine.h"
#include "testsupport/suite_machine.h"
#include "platform/ui/localizer.h"
#include "wizards/WizardWindow.h"

#include <QApplication>
#include <QScreen>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " <picture prefix> [language code]\n";
    return 2;
  }
  const std::string prefix = argv[1];
  int rc = 0;
  {
    testsupport::SuiteMachine machine;
    (void)machine.InstallSuite();
    if (argc > 2) {
      auto& localizer = platform::ui::Localizer::instance();
      localizer.set_folder(machine.c() / "Program Files" / "Tarnix Pro" / "lang");
      localizer.init();
      localizer.switch_to(argv[2]);
    }
    auto objects = TWizardWindowObjects::Create();
    objects.GlobalOptions->set_DisplayTipOfDay(false);
    TWizardWindow w(std::move(objects));
    w.show();
    QCoreApplication::processEvents();
    const auto shot = [&](const std::string& name) {
      QTest::qWait(400);
      if (!w.grab().save(QString::fromStdString(prefix + "-" + name + ".png"))) rc = 1;
    };
    shot("welcome");
    // The wizard menu by keyboard: Space on the button opens it, the arrows walk it, Enter chooses.
    auto* select = w.findChild<QPushButton*>("panWelcome_btnSelectWiz");
    select->setFocus();
    QTest::keyClick(select, Qt::Key_Space);
    QTest::qWait(300);
    if (QWidget* popup = QApplication::activePopupWidget()) {
      QTest::keyClick(popup, Qt::Key_Down);
      QTest::keyClick(popup, Qt::Key_Right);
      QTest::qWait(300);
      if (!w.screen()->grabWindow(0).save(QString::fromStdString(prefix + "-menu.png"))) rc = 1;
      if (QWidget* sub = QApplication::activePopupWidget()) {
        QTest::keyClick(sub, Qt::Key_Down);
        QTest::keyClick(sub, Qt::Key_Return);
      }
    }
    QTest::qWait(200);
    std::cout << "chosen by keyboard: " << w.WizardName() << " (page " << w.CurrentPage() << ")\n";
    if (w.CurrentPage() == TWizardWindow::pgStart) w.BackButton()->click();
    if (!w.ChooseWizard({"Explorer", "Explorer for power users"})) {
      std::cerr << "no Explorer wizard in the menu\n";
      return 1;
    }
    shot("start");
    w.NextButton()->click();
    shot("step");
    while (w.CurrentPage() == TWizardWindow::pgStep) w.NextButton()->click();
    shot("finish");
    w.close();
  }
  return rc;
}
