// The window a settings window was opened from, as the settings window sees
// it: the drawing window implements it and passes itself when it opens the
// settings (OpenSettingsWindow); after each saved page the settings window
// tells it what changed and the window re-applies that to its own panes.
// A window that passes none (the quantity table window) hears nothing.
#pragma once

#include <array>
#include <string>

// What a saved page asks the window to re-apply.
enum class SettingsChange {
    None,
    PropertyGroups,   // 主项数据显示: the data-add page's cell groups
    RelatedItemGrid,  // 相关项表格: the related-item grid's columns
    ItemTrees,        // 下拉框显示设置: the item trees of the page's pop-up
    Columns,          // 数据列显示: the data table's columns
    ElementSizes,     // 图元尺寸设置: the page's element sizes
    Precision,
    Sync,
    BaseColour,
    Wiring,
    ElementDefaults,
};

class CSettingsListener {
public:
    // The type of the window's project; false without one.
    virtual bool SettingsProjectType(std::string& type) const = 0;
    // The element sizes the window's data-add page holds; left as they are
    // without a page. Throws when they cannot be read.
    virtual void ReadSettingsElementSizes(std::array<float, 6>& sizes) = 0;
    // A page was saved: the window takes the change over (`sizes` only
    // with ElementSizes). Throws when the element sizes cannot be stored.
    virtual void SettingsChanged(SettingsChange change, const std::array<float, 6>& sizes) = 0;

protected:
    ~CSettingsListener() = default;
};
