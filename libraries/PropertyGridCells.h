// The property cells of the data-add page and of the single related-item
// dialog: string properties with a button that opens the page's pop-up
// picker, a name double-click that empties the value, a right click that
// takes a drawing text, and an end of edit that rebuilds the page formula
// or writes through to the page's related-item grid.
#pragma once

#include <wx/propgrid/props.h>

class CDataAddPage;
class wxPropertyGrid;
class wxWindow;

// What every cell shares. `m_pOwner` is the data-add page, or the single
// related-item dialog for that dialog's cells.
class CPageCell : public wxStringProperty {
public:
    explicit CPageCell(const wxString& caption, const wxString& name = wxPG_LABEL);

    wxWindow* m_pOwner = nullptr;
    int m_bNameClicked = 0;

    // The hooks the owner's grid events reach (BindPageCellEvents).
    virtual void OnClickButton() {}
    // After the grid ended an edit of the value; the value is already set.
    virtual void OnEndEdit() {}
    virtual void OnRClick() {}
    // A typed character while the cell is selected; true swallows it.
    virtual bool PushChar() { return false; }
    // A double click: with the name clicked last the value empties.
    virtual bool OnDblClk();
    void OnClickName() { m_bNameClicked = 1; }
    void OnClickValue() { m_bNameClicked = 0; }

    // The button of the value editor.
    bool OnEvent(wxPropertyGrid* grid, wxWindow* primary, wxEvent& event) override;

protected:
    // The data-add page: the owner, or the owner dialog's page; null when none.
    CDataAddPage* Page() const;
    // The property's rectangle on the screen, and the width of its value column.
    wxRect ScreenRect() const;
    int ValueWidth() const;
    void SetText(const wxString& text);
    // The main-item tree under the cell (name and location cells).
    void ShowMainItemTree();
};

// Item name: typing does not start an edit, a click into the value does.
class CMFCPropertyGridName : public CPageCell {
public:
    using CPageCell::CPageCell;
    void OnClickButton() override;
    void OnRClick() override;
    bool PushChar() override { return true; }
};

class CMFCPropertyGridGuige : public CPageCell {
public:
    using CPageCell::CPageCell;
    void OnClickButton() override;
    void OnRClick() override;
};

class CMFCPropertyGridGuize : public CPageCell {
public:
    using CPageCell::CPageCell;
    void OnClickButton() override;
    void OnEndEdit() override;
};

class CMFCPropertyGridDine : public CPageCell {
public:
    using CPageCell::CPageCell;
    void OnClickButton() override;
};

class CMFCPropertyGridTongyong : public CPageCell {
public:
    using CPageCell::CPageCell;
    int m_bInRelatedItemDialog = 0;
    void OnClickButton() override;
    void OnEndEdit() override;
    void OnRClick() override;

private:
    void OnClickButtonInDialog();
};

// A rule as the page computes it: trimmed, full-width signs to ASCII ("÷"
// to "//"), upper case; empty becomes "面积".
wxString NormaliseRuleText(const wxString& rule);

// Routes the grid's clicks, double clicks, right clicks, button presses,
// typing and ended edits to the cells' hooks.
void BindPageCellEvents(wxPropertyGrid& grid);
