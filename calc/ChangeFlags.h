// The review change flags of a calculation row (RowData::strXiugai): one
// '0'/'1' per column whose edits a review records, at a fixed position.
// The data table, the quantity table and their detail panes all find a
// column's position here by the column's header.
#pragma once

#include <array>
#include <string_view>

namespace calc {

inline constexpr std::array<std::string_view, 16> kChangeFlagHeaders = {
    "房号",     "楼层",     "系统",     "支路", "用途", "增量",   "扣减", "项目特征",
    "项目名称", "项目位置", "计算规则", "单位", "计算式", "倍数", "D值", "厚度(m)",
};

// The position of a header's flag, or -1 for a column whose edits set none.
inline int ChangeFlagPosition(std::string_view header) noexcept
{
    for (std::size_t i = 0; i < kChangeFlagHeaders.size(); ++i)
        if (kChangeFlagHeaders[i] == header)
            return static_cast<int>(i);
    return -1;
}

}  // namespace calc
