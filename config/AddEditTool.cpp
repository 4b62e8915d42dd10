#include "config/AddEditTool.h"

#include "config/tnpConfig_Strings.h"

TAddEditTool::TAddEditTool(platform::com::ComPtr<tnpSettings::IGlobalOptions> options, QWidget* parent)
    : TAddEditEntryDialog({"AddEditTool", "Add/Edit Program", "Execute:", "ediEXE",
                           "To insert a delimiter in the 'Program' menu, insert a minus (-) as the name for the tool "
                           "and leave 'Execute' empty.",
                           "Programs (*.exe)|*.exe|All Files (*.*)|*.*", tnpConfigStr(csSelectProgram)},
                          std::move(options), parent) {
  // The dialog shows the application's title, which the options window set to its own caption.
  SetUpFormCtrl(false, true);
}
