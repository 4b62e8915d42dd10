#include "runtime/TNXOSVersionCtrl.h"

#include <QCheckBox>

TTNXOSVersionCtrl::TTNXOSVersionCtrl(QObject* parent) : QObject(parent) {}

TTNXOSVersionCtrl::TTNXOSVersionCtrl(const TWindowsVersionInfo& version, QObject* parent)
    : QObject(parent), os_(version) {}

std::array<QCheckBox*, 7> TTNXOSVersionCtrl::Boxes() const {
  return {CB_1_Win95.data(), CB_2_WinNT.data(), CB_3_Win98.data(), CB_4_Win2K.data(),
          CB_5_WinME.data(), CB_6_WinXP.data(), CB_7_Win2003.data()};
}

std::string TTNXOSVersionCtrl::OSVersion() {
  const auto boxes = Boxes();
  for (QCheckBox* b : boxes)
    if (!b) return {};
  os_.Reset();
  std::string text(7, '0');
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i]->isChecked()) text[i] = '1';
  os_.SetOSVersionString(text);
  return os_.GetOSVersionString();
}

void TTNXOSVersionCtrl::SetOSVersion(const std::string& text) {
  os_.Reset();
  os_.SetOSVersionString(text);
  const std::string flags = os_.GetOSVersionString();
  const auto boxes = Boxes();
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i]) boxes[i]->setChecked(flags.size() == 7 && flags[i] == '1');
}
