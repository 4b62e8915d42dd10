// The dialog that edits one favorite plugin of the main window's favorites menu.
#pragma once

#include "config/AddEditEntryDialog.h"

class TAddEditFavoriteWindow : public TAddEditEntryDialog {
  Q_OBJECT

 public:
  explicit TAddEditFavoriteWindow(platform::com::ComPtr<tnpSettings::IGlobalOptions> options,
                                  QWidget* parent = nullptr);

  [[nodiscard]] const std::string& FavName() const { return first_field_; }
  void SetFavName(std::string value) { first_field_ = std::move(value); }
  [[nodiscard]] const std::string& FavFile() const { return second_field_; }
  void SetFavFile(std::string value) { second_field_ = std::move(value); }
};
