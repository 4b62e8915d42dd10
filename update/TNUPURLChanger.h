// Makes relative item addresses absolute against the address of their list.
#pragma once

#include "update/TNUPBaseClass.h"
#include "update/TNUPList.h"

class TTNUPURLChanger : public TTNUPBaseClass {
 public:
  using TTNUPBaseClass::TTNUPBaseClass;
  [[nodiscard]] std::string GetName() const override { return "URL changer"; }
  // Every item address that does not begin with http://, https:// or ftp:// (any case) gets the
  // list address up to its last "/" in front.
  void MakeURLsAbsolute(std::string_view list_address, TTNUPList& list);
};
