// A small program of the suite's shape: the language start-up first, then a window whose
// control and question come from the localizer, answered by the user (or a script).
#include "common/NQTools.h"
#include "common/tnpLocalizer.h"
#include "common/tnpTools.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/localizer.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

namespace {
constexpr platform::ui::ResourceString kQuestion{"tnpDemo", 65000, "Do you want to continue?"};
constexpr platform::ui::ResourceString kGoingOn{"tnpDemo", 65001, "Going on with %1."};
constexpr platform::ui::ResourceString kStopped{"tnpDemo", 65002, "Stopped."};
}  // namespace

int main(int argc, char** argv) {
  LocalizerInit();
  QApplication app(argc, argv);
  QWidget form;
  form.setObjectName("TDemoForm");
  form.setWindowTitle("$appname1 Demo");
  auto* go = new QPushButton("Go", &form);
  go->setObjectName("btnGo");
  platform::ui::Localizer::instance().translate_form(&form, "tnpDemo");
  form.show();
  QApplication::setActiveWindow(&form);
  tnSetAppTitle(form.windowTitle().toStdString());
  std::printf("language=%s button=%s\n", CurrentLanguage().c_str(), go->text().toStdString().c_str());

  if (!tnMBoxYesNo(platform::ui::load_res_string(kQuestion))) {
    tnMBoxWarning(platform::ui::load_res_string(kStopped));
    return 1;
  }
  const auto file = platform::ui::open_file_dialog({&form, "Open", "All files (*.*)|*.*", 1, "C:\\", "", ""});
  tnMBoxInfo(NQ_InsertParams(platform::ui::load_res_string(kGoingOn), {file.value_or("nothing")}));
  return 0;
}
