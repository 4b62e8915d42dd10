// The base of the update list and of every worker of the update program: the update log and
// the source name its entries carry.
#pragma once

#include <string>
#include <string_view>

#include "update/TNUPLogfile.h"

class TTNUPBaseClass {
 public:
  explicit TTNUPBaseClass(TTNUPLogfile& log) : log_(log) {}
  virtual ~TTNUPBaseClass() = default;
  TTNUPBaseClass(const TTNUPBaseClass&) = delete;
  TTNUPBaseClass& operator=(const TTNUPBaseClass&) = delete;

  [[nodiscard]] virtual std::string GetName() const { return "*UNKNOWN*"; }
  void Log(std::string_view message) { log_.AddEntry(GetName(), message); }
  [[nodiscard]] TTNUPLogfile& Logfile() const { return log_; }

 private:
  TTNUPLogfile& log_;
};
