// Takes the command items "trp:appver" and "trp:redirect" out of a list; only a trusted list
// (the one from the first update site) has them obeyed.
#pragma once

#include "update/TNUPBaseClass.h"
#include "update/TNUPList.h"

class TTNUPAppVersionChecker : public TTNUPBaseClass {
 public:
  using TTNUPBaseClass::TTNUPBaseClass;
  [[nodiscard]] std::string GetName() const override { return "AppVer Check"; }

  void ProcessCommandItems(bool trusted, TTNUPList& list);
  void ClearRedirect() { redirect_url_.clear(); }
  [[nodiscard]] const std::string& RedirectURL() const { return redirect_url_; }
  [[nodiscard]] const std::string& NewVersionURL() const { return new_version_url_; }

 private:
  std::string redirect_url_;
  std::string new_version_url_;
};
