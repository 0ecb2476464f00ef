#include "platform/TabText.h"

namespace platform {

std::string JoinTabText(const TabTextRows& rows)
{
    std::string text;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                text += '\t';
            if (row[i].find('\n') != std::string::npos)
                text += '"' + row[i] + '"';
            else
                text += row[i];
        }
        text += "\r\n";
    }
    return text;
}

namespace {

// Where a quoted field that starts at `open` ends (the position of its closing
// quote): a quote followed by a tab, a line end or the end of the text, with a
// line feed between. npos when the quote opens no such field.
size_t QuotedEnd(std::string_view text, size_t open)
{
    for (size_t close = text.find('"', open + 1); close != std::string_view::npos;
         close = text.find('"', close + 1)) {
        size_t next = close + 1;
        while (next < text.size() && text[next] == '\r')
            ++next;
        if (next == text.size() || text[next] == '\t' || text[next] == '\n')
            return text.substr(open, close - open).find('\n') != std::string_view::npos ? close
                                                                                         : std::string_view::npos;
    }
    return std::string_view::npos;
}

}  // namespace

TabTextRows SplitTabText(std::string_view text)
{
    TabTextRows rows;
    std::vector<std::string> row;
    std::string field;
    bool lineBegun = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r')
            continue;
        lineBegun = true;
        if (c == '\t') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            lineBegun = false;
        } else if (c == '"' && field.empty()) {
            if (const size_t close = QuotedEnd(text, i); close != std::string_view::npos) {
                for (char inner : text.substr(i + 1, close - i - 1))
                    if (inner != '\r')
                        field += inner;
                i = close;
            } else {
                field += c;
            }
        } else {
            field += c;
        }
    }
    if (lineBegun) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace platform
