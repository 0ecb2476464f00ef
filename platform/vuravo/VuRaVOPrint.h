// The printout of a CVuRaVO grid (CVuRaVO::PRTCreatePrintout, PRTPrint,
// PRTPopupPreview): the grid's rows and columns as laid out on screen, one
// grid pixel being 1/96 inch, shrunk as a whole when the columns are wider
// than the paper between the margins. Rows run on from page to page; the
// repeat range (flag 1) is printed again at the top of every later page; the
// header text stands at the top left, the footer text in the middle of the
// bottom, both inside their margins. Rows hidden under closed tree nodes are
// not printed.
#pragma once

#include <wx/cmndata.h>
#include <wx/print.h>

#include <memory>
#include <vector>

namespace platform::vuravo {
struct GridData;
}

namespace platform {

// The printer settings every grid prints and previews with (printer, paper,
// output file): one set for the run, kept from one print dialog to the next,
// so a preview and the print after it lay out the same pages, and the print
// dialog opens on the last choice.
struct GridPrinterSetup {
    wxPrintDialogData data;
};
GridPrinterSetup& SharedGridPrinterSetup();

class GridPrintout : public wxPrintout {
public:
    GridPrintout(std::shared_ptr<const vuravo::GridData> data, const wxString& title);
    ~GridPrintout() override;

    void OnPreparePrinting() override;
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;

    // After OnPreparePrinting: the pages, each the grid rows printed below the
    // repeated ones, and the scale (1 when the columns fit).
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    const std::vector<int>& PageRows(int page) const { return m_pages.at(page - 1); }
    double Scale() const { return m_scale; }

    // The footer text of a page.
    static wxString FooterText(const wxString& pattern, int page, int pages);

private:
    struct Layout;
    Layout ComputeLayout() const;
    void Paginate(const Layout& layout);

    std::shared_ptr<const vuravo::GridData> m_data;
    std::vector<std::vector<int>> m_pages;
    std::vector<int> m_repeatRows;
    double m_scale = 1.0;
};

}  // namespace platform
