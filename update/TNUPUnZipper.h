// Takes from every downloaded archive the member named by its item's file name, points the
// item at the extracted file and deletes the archives; a download that is no archive stays.
#pragma once

#include <functional>

#include "update/TNUPBaseClass.h"
#include "update/TNUPList.h"

class TTNUPUnZipper : public TTNUPBaseClass {
 public:
  using TTNUPBaseClass::TTNUPBaseClass;
  [[nodiscard]] std::string GetName() const override { return "ZIP Agent"; }
  void UnzipItems(TTNUPList& list);

  std::function<void(int steps)> SetStatusProgressBar;
  std::function<void()> StepIt;
};
