// The comma text of a UI path, as the header caches store it and the windows read it back: the
// path's parts between "\" joined with ","; a part holding a blank, a control character, a double
// quote or a comma is put in double quotes with inner quotes doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The comma text of a tree path: its parts between "\" (empty inner parts kept, an empty last
// part dropped) joined with ","; a path of one empty part gives "".
[[nodiscard]] std::string tnpPathToCommaText(std::string_view Path);

// Splits comma text back into its parts: elements separated by ",", an element in double quotes
// with inner quotes doubled. An empty text has no parts.
[[nodiscard]] std::vector<std::string> tnpCommaTextToParts(std::string_view Text);
