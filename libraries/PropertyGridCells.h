// The property cells of the data-add page and of the single related-item
// dialog: string properties with a button that opens the page's pop-up
// picker, a name double-click that empties the value, a right click that
// takes a drawing text, and an end of edit that rebuilds the page formula
// or writes through to the page's related-item grid.
#pragma once

#include <wx/propgrid/props.h>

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
    virtual bool PushChar() { return false; }
    // A double click: with the name clicked last the value empties.
    virtual bool OnDblClk();
    void OnClickName() { m_bNameClicked = 1; }
    void OnClickValue() { m_bNameClicked = 0; }
};

class CMFCPropertyGridName : public CPageCell {
public:
    using CPageCell::CPageCell;
};

class CMFCPropertyGridGuige : public CPageCell {
public:
    using CPageCell::CPageCell;
};

class CMFCPropertyGridGuize : public CPageCell {
public:
    using CPageCell::CPageCell;
};

class CMFCPropertyGridDine : public CPageCell {
public:
    using CPageCell::CPageCell;
};

class CMFCPropertyGridTongyong : public CPageCell {
public:
    using CPageCell::CPageCell;
    int m_bInRelatedItemDialog = 0;
};

class wxPropertyGrid;
// Routes the grid's clicks, double clicks, right clicks, button presses,
// typing and ended edits to the cells' hooks.
void BindPageCellEvents(wxPropertyGrid& grid);
