// The update-info service's reply, read the same way by the main program's
// check and by the updater (header only: the two programs share no code at
// run time).
//
// A reply is "<anything>#<version>#<archive address>#<anything>": the
// version is numbers separated by dots ("2.1.0.0"), the address is not empty.
// Anything else ("Error", a reply without the fields, a version with other
// characters) is no reply at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update_reply {

struct UpdateInfoReply {
    std::string version;
    std::string archiveUrl;
};

// The numbers of a version text, or nothing when it is not 1 to 8 numbers of
// 1 to 9 digits separated by single dots.
inline std::optional<std::vector<std::uint32_t>> VersionNumbers(std::string_view text)
{
    std::vector<std::uint32_t> numbers;
    std::size_t at = 0;
    while (true) {
        std::size_t end = at;
        std::uint32_t value = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 9)
            value = value * 10 + static_cast<std::uint32_t>(text[end++] - '0');
        if (end == at || numbers.size() == 8)
            return std::nullopt;
        numbers.push_back(value);
        if (end == text.size())
            return numbers;
        if (text[end] != '.')
            return std::nullopt;
        at = end + 1;
    }
}

// Whether candidate is strictly newer than running, number by number (a
// missing number counts as 0, so "2.1" equals "2.1.0.0"). False when either
// is not a version.
inline bool IsNewerVersion(std::string_view candidate, std::string_view running)
{
    const auto a = VersionNumbers(candidate);
    const auto b = VersionNumbers(running);
    if (!a || !b)
        return false;
    for (std::size_t i = 0; i < a->size() || i < b->size(); ++i) {
        const std::uint32_t x = i < a->size() ? (*a)[i] : 0;
        const std::uint32_t y = i < b->size() ? (*b)[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

inline std::optional<UpdateInfoReply> ParseUpdateInfoReply(std::string_view reply)
{
    const std::size_t p1 = reply.find('#');
    if (p1 == std::string_view::npos)
        return std::nullopt;
    const std::size_t p2 = reply.find('#', p1 + 1);
    if (p2 == std::string_view::npos)
        return std::nullopt;
    const std::size_t p3 = reply.find('#', p2 + 1);
    if (p3 == std::string_view::npos)
        return std::nullopt;
    UpdateInfoReply parsed{std::string(reply.substr(p1 + 1, p2 - p1 - 1)),
                           std::string(reply.substr(p2 + 1, p3 - p2 - 1))};
    if (!VersionNumbers(parsed.version) || parsed.archiveUrl.empty())
        return std::nullopt;
    return parsed;
}

}  // namespace update_reply
