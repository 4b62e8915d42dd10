// Built only while the library has no table of error texts yet; the tests check numbers.
#include "script/errors.h"

namespace script {
std::string_view error_text(int) { return {}; }
}  // namespace script
