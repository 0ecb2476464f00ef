// Cells as clipboard text: tab between fields, CR LF after each line, a field
// holding a line feed wrapped in double quotes (the form spreadsheets read
// and write).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

using TabTextRows = std::vector<std::vector<std::string>>;

// Every line ends with CR LF, the last one too.
std::string JoinTabText(const TabTextRows& rows);

// Lines end at CR LF or at a lone LF (other programs write those); a last
// line without an end counts, an empty end of the text adds no line. Inside
// a field that starts with a double quote a line feed belongs to the field,
// which loses its quotes; CR characters are dropped.
TabTextRows SplitTabText(std::string_view text);

}  // namespace platform
