// The find window of the drawing control ("查找", Ctrl+F): looks for the
// base drawing's texts that contain a text, picks and frames them, and
// turns them into data rows.
#pragma once

#include "Ordaline/CadModel.h"

#include <wx/frame.h>

#include <cstdint>
#include <string>
#include <vector>

class COrdaline;
class wxComboBox;
class wxListBox;
class wxStaticText;

namespace ordaline {

// One text found: the entity by its identifier (the entity array may move)
// and its text.
struct FindHit {
    std::uint64_t id = 0;
    std::string text;
};

// The shown texts (TEXT, MTEXT) of the drawing that contain `what`, in
// drawing order; none for an empty `what`.
std::vector<FindHit> FindBaseTexts(const DissectCadFile& d, const std::string& what);

class FindWindow : public wxFrame {
public:
    FindWindow(wxWindow* parent, COrdaline& ctl);
    // Fills the history from the view's list (when it gave one).
    void LoadHistory();
    // 查找: lists the texts that contain the typed text and keeps the text
    // in the history.
    void Search();
    // A click on the n-th hit: picks it alone and frames it.
    void PickHit(int n);
    // 全部选中.
    void PickAll();
    // 生成数据行: the hits' texts become the control's text list, sent with 650.
    void MakeRows();
    const std::vector<FindHit>& Hits() const { return m_hits; }
    wxComboBox* TextBox() { return m_text; }
    wxListBox* HitList() { return m_list; }

private:
    // The hits' entities that are still in the drawing searched.
    std::vector<CAD_META*> HitEntities(const std::vector<FindHit>& hits);
    void HideWindow();
    COrdaline& m_ctl;
    wxComboBox* m_text = nullptr;
    wxListBox* m_list = nullptr;
    wxStaticText* m_status = nullptr;
    std::vector<FindHit> m_hits;
    const DissectCadFile* m_searched = nullptr;   // the drawing the hits belong to
};


}  // namespace ordaline
