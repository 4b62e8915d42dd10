#include "script/errors.h"

namespace script {

ScriptError::ScriptError(int number, std::string description, std::string source)
    : number_(number), description_(std::move(description)), source_(std::move(source)) {
  if (description_.empty()) description_ = std::string(error_text(number));
}

}  // namespace script
