/*
 * Prints grid data page by page through wxPrintout's callbacks. ComputeLayout converts the paper
 * and the millimetre margins to grid pixels and picks a scale at which the columns fit; Paginate
 * then spreads the visible rows over m_pages and collects the repeated rows in m_repeatRows.
 * OnPrintPage draws one of those pages, then its header and footer. Pagination, run by
 * OnPreparePrinting or on demand by GetPageInfo, has to come first, because HasPage and
 * OnPrintPage rely on its page lists.
 */
#include "platform/vuravo/VuRaVOPrint.h"

#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVODraw.h"

#include <algorithm>

namespace platform {

using vuravo::GridData;

namespace {

// 96 pixels to the inch of 25.4 mm, so 210 mm come to about 794 grid pixels.
constexpr double kGridPixelsPerMM = 96.0 / 25.4;

}  // namespace

GridPrinterSetup& SharedGridPrinterSetup()
{
    // Created on the first call and handed out by reference, so callers share one setup and see
    // each other's changes.
    static GridPrinterSetup setup;
    return setup;
}

// Everything in grid pixels at the printout's scale: the paper, the margins
// and the area the cells go in.
struct GridPrintout::Layout {
    double paperWidth = 0;
    double paperHeight = 0;
    double top = 0, bottom = 0, left = 0, right = 0, header = 0, footer = 0;
    // At most 1. The lengths above are already divided by it, so they compare directly with column
    // widths and row heights.
    double scale = 1.0;
    double BodyWidth() const { return paperWidth - left - right; }
    double BodyHeight() const { return paperHeight - top - bottom; }
};

// Shares ownership of the data, which therefore lives at least as long as the printout.
GridPrintout::GridPrintout(std::shared_ptr<const GridData> data, const wxString& title)
    : wxPrintout(title), m_data(std::move(data))
{
}

GridPrintout::~GridPrintout() = default;

GridPrintout::Layout GridPrintout::ComputeLayout() const
{
    const GridData& d = *m_data;
    int widthMM = 0, heightMM = 0;
    GetPageSizeMM(&widthMM, &heightMM);
    if (widthMM <= 0 || heightMM <= 0) {
        widthMM = 210;  // A4 when the printer tells nothing
        heightMM = 297;
    }
    Layout layout;
    const auto& m = d.print.margins;
    const double paperWidth = widthMM * kGridPixelsPerMM;
    const double left = m[2] * kGridPixelsPerMM, right = m[3] * kGridPixelsPerMM;
    double gridWidth = 0;
    for (int col = 0; col < d.cols; ++col)
        gridWidth += d.ColWidth(col);
    // Columns wider than the paper allows shrink the whole page.
    const double room = paperWidth - left - right;
    // On 210 mm paper with 10 mm side margins the room is about 718 pixels. A grid 1000 wide gets
    // scale 0.718, the paper then counts as about 1105 pixels wide, and the body comes out at
    // exactly 1000. A narrower grid is not enlarged, and margins that use up the paper leave the
    // scale at 1.
    layout.scale = gridWidth > room && gridWidth > 0 && room > 0 ? room / gridWidth : 1.0;
    const double s = layout.scale;
    layout.paperWidth = paperWidth / s;
    layout.paperHeight = heightMM * kGridPixelsPerMM / s;
    layout.top = m[0] * kGridPixelsPerMM / s;
    layout.bottom = m[1] * kGridPixelsPerMM / s;
    layout.left = left / s;
    layout.right = right / s;
    layout.header = m[4] * kGridPixelsPerMM / s;
    layout.footer = m[5] * kGridPixelsPerMM / s;
    return layout;
}

void GridPrintout::Paginate(const Layout& layout)
{
    const GridData& d = *m_data;
    m_pages.clear();
    m_repeatRows.clear();
    m_scale = layout.scale;
    const int n = d.RowCount();
    // Bit 1 of repeatFlags switches the repetition on. repeatLast is included in the range, and
    // its default of -1 gives an empty one.
    if ((d.print.repeatFlags & 1) && d.print.repeatFirst >= 0) {
        for (int row = d.print.repeatFirst; row <= d.print.repeatLast && row < n; ++row) {
            if (d.LayoutHeight(row) > 0)
                m_repeatRows.push_back(row);
        }
    }
    double repeatHeight = 0;
    for (int row : m_repeatRows)
        repeatHeight += d.LayoutHeight(row);
    const double body = layout.BodyHeight();

    std::vector<int> page;
    double used = 0;
    for (int row = 0; row < n; ++row) {
        // Hidden rows have height 0 and are left out, so the page lists hold only rows that take
        // up space.
        const int height = d.LayoutHeight(row);
        if (height <= 0)
            continue;
        const bool repeated = std::find(m_repeatRows.begin(), m_repeatRows.end(), row) != m_repeatRows.end();
        // The repeated rows print in their own place on the first page only.
        if (repeated && !m_pages.empty())
            continue;
        // Later pages lose the height of the repeated rows. With a body of 100, rows of 30 and row
        // 0 repeated, page 1 holds rows 0 to 2; page 2 has 70 left and takes rows 3 and 4.
        const double room = m_pages.empty() ? body : body - repeatHeight;
        // The test for an empty page lets a row higher than the room have a page to itself;
        // without it an empty page would be stored ahead of such a row.
        if (!page.empty() && used + height > room) {
            m_pages.push_back(std::move(page));
            // Puts the moved-from vector back into a known empty state before it is filled again.
            page.clear();
            used = 0;
        }
        page.push_back(row);
        used += height;
    }
    // A grid without visible rows still gets one page, so its header and footer are printed. It
    // also means that an empty m_pages shows pagination has not run.
    if (!page.empty() || m_pages.empty())
        m_pages.push_back(std::move(page));
}

void GridPrintout::OnPreparePrinting()
{
    Paginate(ComputeLayout());
}

bool GridPrintout::HasPage(int page)
{
    // Page numbers start at 1.
    return page >= 1 && page <= PageCount();
}

void GridPrintout::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo)
{
    // The page range may be asked for before the pages have been worked out.
    if (m_pages.empty())
        Paginate(ComputeLayout());
    *minPage = 1;
    *maxPage = PageCount();
    *selPageFrom = 1;
    *selPageTo = PageCount();
}

wxString GridPrintout::FooterText(const wxString& pattern, int page, int pages)
{
    wxString text = pattern;
    text.Replace(wxString::FromUTF8("&[页码]"), wxString::Format("%d", page));
    text.Replace(wxString::FromUTF8("&[总页数]"), wxString::Format("%d", pages));
    // The closing bracket is part of the placeholder, so this does not touch "&[Pages]". On page 2
    // of 5, "&[Page] / &[Pages]" becomes "2 / 5".
    text.Replace("&[Page]", wxString::Format("%d", page));
    text.Replace("&[Pages]", wxString::Format("%d", pages));
    return text;
}

bool GridPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page))
        return false;
    const GridData& d = *m_data;
    const Layout layout = ComputeLayout();
    // Maps the layout's size onto the paper, so everything below draws in plain grid pixels and
    // passes no scale to the drawing functions.
    FitThisSizeToPaper(wxSize(static_cast<int>(layout.paperWidth), static_cast<int>(layout.paperHeight)));

    std::vector<int> rows;
    // The first page already has the repeated rows in its own list; adding them there would print
    // them twice.
    if (page > 1)
        rows = m_repeatRows;
    const std::vector<int>& body = PageRows(page);
    rows.insert(rows.end(), body.begin(), body.end());

    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int x0 = static_cast<int>(layout.left);
    int y = static_cast<int>(layout.top);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        const int height = d.LayoutHeight(row);
        int x = x0;
        for (int col = 0; col < d.cols; ++col) {
            const int width = d.ColWidth(col);
            if (width <= 0)
                continue;
            wxRect rect(x, y, width, height);
            // Advances by the column's own width before any merge is looked at, so skipped cells
            // and widened blocks do not shift the columns after them.
            x += width;
            if (const vuravo::Merge* merge = d.FindMerge(row, col)) {
                if (merge->row != row || merge->col != col)
                    continue;  // drawn with the block's first cell
                rect.width = 0;
                for (int c = col; c < col + merge->cols && c < d.cols; ++c)
                    rect.width += d.ColWidth(c);
                // As far down as the block's rows follow on this page.
                rect.height = 0;
                // rows[k] < merge->row + merge->rows stops at the block's end, and rows.size() at
                // the page's. A block of rows 4 to 6 on a page ending with row 5 is drawn as high
                // as rows 4 and 5.
                for (size_t k = i; k < rows.size() && rows[k] < merge->row + merge->rows; ++k)
                    rect.height += d.LayoutHeight(rows[k]);
            }
            const ColorRef back = d.BackColour(row, col);
            // White is left to the paper, which saves a rectangle for each plain cell.
            if (back != Rgb(255, 255, 255)) {
                dc->SetBrush(wxBrush(ToWxColour(back)));
                dc->SetPen(*wxTRANSPARENT_PEN);
                dc->DrawRectangle(rect);
            }
            const vuravo::CellExtra* extra = d.FindExtra(row, col);
            const CellControl* control = extra && extra->control ? extra->control.get() : nullptr;
            // Only tick boxes are drawn as controls; cells with a button or a drop-down list print
            // their text.
            if (control && control->kind == CellControl::Kind::CheckBox) {
                vuravo::DrawTickBox(*dc, nullptr, *control, extra->checked, rect);
            } else {
                dc->SetFont(d.CellFont(row, col));
                dc->SetTextForeground(ToWxColour(d.TextColour(row, col)));
                wxRect textRect = rect;
                if (d.IsTreeCell(row, col)) {
                    // Level 0 is indented by 16 pixels and level 2 by 44. The width shrinks by the
                    // same amount, so the right edge stays in place.
                    const int indent = 16 + 14 * std::max<int>(0, d.rows[row].level);
                    textRect.x += indent;
                    textRect.width -= indent;
                }
                vuravo::DrawCellText(*dc, d.Text(row, col), textRect, d.Align(row, col), d.Wraps(row, col));
            }
            // Drawn last, so neither the cell's background nor its contents cover the lines.
            if (extra && extra->border)
                vuravo::DrawCellBorder(*dc, *extra->border, rect);
        }
        y += height;
    }

    // The cells above left their own font and colour in the DC, so both are set again for the
    // header and footer.
    dc->SetFont(d.GridFont());
    dc->SetTextForeground(*wxBLACK);
    if (!d.print.headerLeft.empty()) {
        dc->DrawText(d.print.headerLeft, x0, static_cast<int>(layout.header));
    }
    if (!d.print.footerCenter.empty()) {
        const wxString footer = FooterText(d.print.footerCenter, page, PageCount());
        const wxSize size = dc->GetTextExtent(footer);
        // The footer margin counts up from the paper's lower edge to the bottom of the text, and
        // the text is centred on the paper, not on the area between the margins.
        const int bottom = static_cast<int>(layout.paperHeight - layout.footer);
        dc->DrawText(footer, static_cast<int>((layout.paperWidth - size.x) / 2), bottom - size.y);
    }
    return true;
}

}  // namespace platform
