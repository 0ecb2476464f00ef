/*
 * Builds the whole dialog in the constructor: the grid is made and filled once, then follows the
 * dialog's size. Titles and the texts of each record are gathered as two lists in the same order,
 * with the group first when the summary mode has one, and laid out column by column. Nothing here
 * refills the grid later, so a change to m_listRow would not show.
 */
#include "tables/reconcile/DuiliangShowNo.h"

#include "platform/DialogPlacement.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/fill/SummaryEntries.h"

#include <wx/grid.h>

#include <string>

CDuiliangShowNo::CDuiliangShowNo(wxWindow* parent, std::vector<const ReconcileRowRecord*> rows, int summaryMode)
    : wxDialog(parent, IDD, wxString::FromUTF8("被审工程未匹配项显示"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_listRow(std::move(rows)), m_iSummaryMode(summaryMode)
{
    // Set before OnInitDialog, which makes the grid as large as the client area it finds.
    SetClientSize(FromDIP(wxSize(660, 420)));
    OnInitDialog();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (wxWindow* grid = m_Grid.GetWindow())
            grid->SetSize(GetClientSize());
        // Passed on so that the dialog's other size handling still runs.
        event.Skip();
    });
    platform::CloseOnEscape(*this);
    platform::CentreOnOwner(*this);
}

void CDuiliangShowNo::OnInitDialog()
{
    m_Grid.Create(wxRect(wxPoint(0, 0), GetClientSize()), this, IDC_GRID);
    platform::SetUpVuRaVO(m_Grid);
    m_Grid.GridSetAllowDraw(0);
    const bool grouped = m_iSummaryMode >= 2 && m_iSummaryMode <= 4;
    struct Column {
        const char* title;
        long width;
    };
    std::vector<Column> columns{{"序号", 22}};
    if (grouped)
        columns.push_back({SubmittedGroupTitle(m_iSummaryMode), 100});
    for (const Column& column : {Column{"(送审)名称", 200}, Column{"(送审)规格", 150}, Column{"(送审)单位", 80},
                                 Column{"(送审)工程量", 80}})
        columns.push_back(column);
    // The title row counts too: 3 records give 4 rows, and an empty list still shows the titles.
    const long rowCount = static_cast<long>(m_listRow.size()) + 1;
    const long columnCount = static_cast<long>(columns.size());
    m_Grid.RowSetCount(rowCount);
    m_Grid.ColumnSetCount(columnCount);
    m_Grid.RowSetFixedCount(1);
    m_Grid.ColumnSetFixedCount(1);
    for (long col = 0; col < columnCount; ++col) {
        m_Grid.CellSetValue(0, col, wxString::FromUTF8(columns[static_cast<size_t>(col)].title));
        m_Grid.ColumnSetWidth(col, columns[static_cast<size_t>(col)].width);
    }
    for (long line = 1; line < rowCount; ++line) {
        const ReconcileRowRecord& row = *m_listRow[static_cast<size_t>(line - 1)];
        std::vector<const std::string*> texts;
        if (grouped)
            texts.push_back(ModeGroupField(row, m_iSummaryMode));
        for (const std::string* text : {&row.strMingcheng, &row.strGuige, &row.strDanwei, &row.strGongchengliang})
            texts.push_back(text);
        m_Grid.CellSetValue(line, 0, wxString::Format("%ld", line));
        // Column 0 holds the number, so text i goes to column i + 1: strDanwei is text 2 in column
        // 3 without a group, text 3 in column 4 with one.
        for (size_t i = 0; i < texts.size(); ++i)
            m_Grid.CellSetValue(line, static_cast<long>(i) + 1, platform::ToWx(*texts[i]));
        // A list to read: nothing typed into it would go anywhere.
        for (long col = 1; col < columnCount; ++col)
            m_Grid.CellSetReadOnly(line, col, 1);
    }
    m_Grid.GridSetAllowDraw(1);
    m_Grid.RowSetHeight(0, m_Grid.RowGetHeight(0));
}
