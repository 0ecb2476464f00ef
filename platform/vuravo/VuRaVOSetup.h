// The set-up every grid owner performs the same way, and the cell markups
// the program uses.
//
//   m_grid.Create(rect, this, 37425);
//   platform::SetUpVuRaVO(m_grid);                          // font, colours, images, no kit clipboard
//   platform::LayOutVuRaVO(m_grid, {{L"序号", 40}, {L"选", 21}, {L"项目名称", 120}}, 1);
//   const long row = platform::AppendVuRaVORow(m_grid);
//   m_grid.CellSetControl(row, 1, platform::kVuRaVOTickBox);
//   m_grid.CellSetItemPtr(row, 1, rowData);
//   const long nameCol = platform::FindVuRaVOColumn(m_grid, L"项目名称", 1);
#pragma once

#include <wx/string.h>

#include <vector>

class CVuRaVO;

namespace platform {

// Cell markups (CVuRaVO::CellSetControl).
inline constexpr const wchar_t kVuRaVOTickBox[] =
    L"<control controltype = \"checkbox\" displaystyle = \"2\" sidecolor = \"RGB(97,97,97)\" "
    L"tickcolor = \"RGB(0,115,170)\" bgcolor = \"RGB(255,255,255)\" setcheck = \"0\" size = \"12\" "
    L"align = \"10\" ></control>";
inline constexpr const wchar_t kVuRaVOTickBoxTicked[] =
    L"<control controltype = \"checkbox\" displaystyle = \"2\" sidecolor = \"RGB(97,97,97)\" "
    L"tickcolor = \"RGB(0,115,170)\" bgcolor = \"RGB(255,255,255)\" setcheck = \"1\" size = \"13\" "
    L"align = \"10\" ></control>";
// The drop-down button at a cell's right; its images are the grid's images
// 0 (normal), 1 (focused, hot) and 2 (pressed, disabled).
inline constexpr const wchar_t kVuRaVODropDownButton[] =
    L"<control controltype = \"button\" btntext=\" \" btntextalign=\"5\" align=\"2\" btnwidth=\"10\" "
    L"textimagepos=\"3\" btnimgindex=\"0\" btnimgfocusedindex=\"1\" btnimgpressedindex=\"2\" "
    L"btnimghotindex=\"1\" btnimgdisabledindex=\"2\"></control>";
inline constexpr const wchar_t kVuRaVOBackupButton[] =
    L"<control controltype = \"button\" btntext=\"恢复此备份\" align=\"2\" btnwidth=\"78\"></control>";
inline constexpr const wchar_t kVuRaVORecycleButton[] =
    L"<control controltype = \"button\" btntext=\"恢复到原工程\" align=\"2\" btnwidth=\"108\"></control>";

// Column fonts (CDiDaColumn::SetFont).
inline constexpr const wchar_t kVuRaVOFontXinwei[] =
    L"<font charset=\"1\" fontname = \"华文新魏\"   fontsize = \"10\"></font>";
inline constexpr const wchar_t kVuRaVOFontYouyuan[] =
    L"<font charset=\"1\" fontname = \"幼圆\"   fontsize = \"10\"></font>";

// The images of the drop-down button in the skin folder "BMP/" of the
// program folder, in the order that makes them images 0, 1 and 2.
inline constexpr const char* kVuRaVOSkinImages[] = {"xiala.jpg", "xialaxuan.jpg", "xialadian.jpg"};

// The common set-up, in this order: font "宋体" 9; fixed-cell colours; the
// skin folder "BMP/" of the program folder with kVuRaVOSkinImages
// (images 0, 1, 2); the kit's own row
// dragging, cut, copy, paste and drag and drop off, copy flags 1; selection
// colour and line colour.
void SetUpVuRaVO(CVuRaVO& grid);

struct VuRaVOColumn {
    wxString header;
    int width = 80;  // pixels
};

// The layout most owners go on with: drawing off; automatic row heights;
// the columns with their headers in row 0 and their widths; the header row
// alone; fixedColumns fixed columns and fixedRows fixed rows; white
// background; no top-left drawing; selection box 2 pixels wide; drawing on.
void LayOutVuRaVO(CVuRaVO& grid, const std::vector<VuRaVOColumn>& columns, int fixedColumns, int fixedRows = 1);

// The first column from firstColumn on whose header (row 0) is exactly the
// text, or -1.
long FindVuRaVOColumn(const CVuRaVO& grid, const wxString& header, long firstColumn = 0);

// Appends one row after the last; answers its index (the old row count).
long AppendVuRaVORow(CVuRaVO& grid);

// Ctrl+C of a grid: the selected block's texts on the clipboard as
// tab-separated lines (platform/TabText.h). Without a selection the
// clipboard keeps what it holds; false then.
bool CopyVuRaVOSelection(const CVuRaVO& grid);

}  // namespace platform
