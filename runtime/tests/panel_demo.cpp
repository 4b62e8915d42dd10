// Shows a plugin dialog of each kind, bound through the binder to a stand-in plugin object,
// and saves each window as <folder>/tnx_kind_<n>.png (for a look under a real display).
#include "runtime/LogFileViewWindowUnit.h"
#include "runtime/TNX3DlgHelper.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXUrlLabel.h"
#include "runtime/tests/fake_plugin.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstdio>

using namespace tnpEngine;
using platform::com::Variant;
using runtime_testing::FakePlugin;
using runtime_testing::FakePluginFile;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? argv[1] : "/tmp";
  auto plugin = platform::com::make_object<FakePlugin>();
  const PluginTypeEnum types[] = {ptypeEditAll, ptypeEditNumber, ptypeEditFile, ptypeEditFolder, ptypeButton,
                                  ptypeCheckbox, ptypeRadioButton, ptypeListbox, ptypeCheckedListbox};
  const char* names[] = {"Edit texts", "Edit numbers", "Edit files", "Edit folders", "Buttons",
                         "Check boxes", "Radio buttons", "List box", "Check list"};
  for (int i = 0; i < 9; ++i) {
    QWidget form;
    form.setObjectName("frmDemo");
    form.resize(420, 330);
    TTnx3Dlg panel(&form);
    panel.move(12, 8);
    TTNXItemDescription description(&form);
    description.setGeometry(12, 196, 392, 90);
    QPushButton apply("&Apply", &form);
    apply.setObjectName("btnApply");
    apply.setGeometry(329, 294, 75, 25);
    TTNXUrlLabel link(&form);
    link.setGeometry(12, 298, 200, 20);
    link.SetCaption("Apply changes");
    TTNX3DlgHelper helper;
    helper.SetTnx3Dlg(&panel);
    helper.SetTnxDescription(&description);
    helper.SetApplyButton(&apply);
    helper.SetApplyURLLabel(&link);
    helper.BoundPlugin = platform::com::ComPtr<IPlugin>(plugin);

    const std::string file = "demo" + std::to_string(i + 1) + ".tnp";
    FakePluginFile& f = plugin->files[FakePlugin::upper(file)];
    f.name = names[i];
    f.type = types[i];
    f.count = types[i] == ptypeListbox ? 3 : 5;
    f.texts = {"&First setting", "Second setting", "Third one", "Fourth", "Fifth and last"};
    if (types[i] == ptypeListbox) f.texts = {"&Remove", "Re&fresh", "&Add"};
    f.descriptions = {"A demonstration plugin of the kind \"" + std::string(names[i]) + "\".",
                      "More at http://www.example.com/plugins (or write to help@example.com)."};
    if (i == 6) f.warning = "Careful";
    const PluginTypeEnum type = types[i];
    f.on_init = [type](FakePlugin& p) {
      const bool boolean = type == ptypeCheckbox || type == ptypeRadioButton;
      for (int n = 1; n <= 5; ++n)
        p.values[n] = boolean ? Variant::from_bool(n == 2) : Variant::from_string(n == 1 ? "C:\\windows\\win.ini" : "42");
      if (type == ptypeListbox || type == ptypeCheckedListbox)
        for (int n = 1; n <= 40; ++n) {
          p.values[n] = Variant::from_string("Entry " + std::to_string(100 - n));
          p.values_ex[n] = Variant::from_bool(n % 3 == 0);
        }
    };
    helper.Load(file);
    form.show();
    QTest::qWait(150);
    const QString out = folder + QString("/tnx_kind_%1.png").arg(i + 1);
    form.grab().save(out);
    std::printf("%s %s\n", out.toUtf8().constData(), names[i]);
  }
  // The logfile viewer of the update run, with a few lines.
  TLogfileViewWindow log(TLogfileViewWindow::Variant::Update);
  log.mmo()->setPlainText("2026-12-26 09:30:01 [Update] Fetching the update list\n"
                          "2026-12-26 09:30:02 [Update] 3 items offered, 1 newer than installed\n");
  log.show();
  QTest::qWait(150);
  log.grab().save(folder + "/tnx_logfile.png");
  return 0;
}
