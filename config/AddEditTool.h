// The dialog that edits one external program of the main window's program menu.
#pragma once

#include "config/AddEditEntryDialog.h"

class TAddEditTool : public TAddEditEntryDialog {
  Q_OBJECT

 public:
  explicit TAddEditTool(platform::com::ComPtr<tnpSettings::IGlobalOptions> options, QWidget* parent = nullptr);

  [[nodiscard]] const std::string& ToolName() const { return first_field_; }
  void SetToolName(std::string value) { first_field_ = std::move(value); }
  [[nodiscard]] const std::string& ToolEXE() const { return second_field_; }
  void SetToolEXE(std::string value) { second_field_ = std::move(value); }
};
