// 查找 of the data table's toolbar: the lines whose chosen field holds the
// searched text are marked, or the range "ID" jumps to the row of an id.
// Texts are compared as UTF-8 bytes, letter case counting; a "*" never
// stands inside a character's bytes, so patterns split safely.
#include "drawing/panes/OutputWnd.h"

#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/Wildcard.h"
#include "platform/WxText.h"
#include "ui/CommandIds.h"

#include <wx/combobox.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr unsigned kFoundRowColour = 0x0080FF;

// The field each range searches; "全部" searches them all. "描述" is what
// the rows keep as their use.
struct SearchedField {
    const char* range;
    std::string RowData::*field;
};
const SearchedField kSearchedFields[] = {
    {"扣减", &RowData::strQingdan},     {"增量", &RowData::strDinge},     {"楼层", &RowData::strFenbu},
    {"房号", &RowData::strBuwei},       {"系统", &RowData::strXitong},    {"支路", &RowData::strZhilu},
    {"用途", &RowData::strBeizhu},      {"项目名称", &RowData::strMingcheng}, {"项目位置", &RowData::strGuige},
    {"计算规则", &RowData::strXGongshi}, {"单位", &RowData::strDanwei},    {"倍数", &RowData::strXishu},
    {"描述", &RowData::strBeizhu},
};

// The texts of the row that the range compares; none for a range that
// names no field.
std::vector<std::string> SearchedTexts(const RowData& row, const std::string& range)
{
    if (range == "名称 规格")
        return {row.strGuige.empty() ? row.strMingcheng : row.strMingcheng + " " + row.strGuige};
    std::vector<std::string> texts;
    for (const SearchedField& field : kSearchedFields)
        if (range == "全部" || range == field.range)
            texts.push_back(row.*field.field);
    return texts;
}

}  // namespace

void COutputWnd::BindFindCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFind(); }, cmd::ID_TABLE_FIND);
    MarkBuilt(cmd::ID_TABLE_FIND);
}

void COutputWnd::OnFind()
{
    // The marks of an earlier find go with the usual colours.
    RenumberRows(0);
    const std::string range = platform::ToUtf8(m_pFindRangeBox->GetValue());
    const std::string rule = platform::ToUtf8(m_pFindRuleBox->GetValue());
    const wxString typed = m_pFindTextBox->GetValue();
    const std::string text = platform::ToUtf8(typed);
    SplitFindPattern(text);

    std::function<bool(const std::string&)> fits;
    if (rule == "完全匹配")
        fits = [&text](const std::string& field) { return field == text; };
    else if (rule == "包含" && text.find('*') == std::string::npos && range != "名称 规格")
        fits = [&text](const std::string& field) { return field.find(text) != std::string::npos; };
    else if (rule == "包含" && text.find('*') != std::string::npos)
        fits = [this](const std::string& field) { return MatchFindPattern(field); };

    const bool byId = range == "ID";
    bool found = false;
    for (long line = 1; line < m_grid.RowGetCount(); ++line) {
        const RowData* row = RowOfLine(line);
        if (!row)
            continue;
        if (byId) {
            if (std::to_string(row->iCount) == text) {
                found = true;
                if (row->IsChild()) {
                    // A related row's id is its own: its line, not its main row's.
                    m_grid.GridSelectRow(line);
                    m_grid.RowSetTop(line);
                    ShowFormulaOfLine(line);
                } else {
                    ShowRowFormula(row->iCount);
                }
                break;
            }
            continue;
        }
        const std::vector<std::string> texts = SearchedTexts(*row, range);
        if (fits && std::any_of(texts.begin(), texts.end(), fits))
            m_grid.RowSetBackColor(line, kFoundRowColour);
    }
    if (!text.empty() && m_pFindTextBox->FindString(typed, true) == wxNOT_FOUND)
        m_pFindTextBox->Append(typed);
    if (byId && !found)
        platform::Inform(wxString::FromUTF8("没有找到这个ID号对应的数据行！"), this);
}

void COutputWnd::SplitFindPattern(const std::string& text)
{
    m_listFindTokens = platform::SplitWildcard(text);
}

bool COutputWnd::MatchFindPattern(const std::string& text) const
{
    return platform::MatchWildcard(m_listFindTokens, text);
}
