// Buttons of the program's toolbars that do more than send their command: a
// red colour tile, the riser-height combo box and the colour menu button.
#pragma once

#include "ui/CommandIds.h"

#include <wx/bmpbndl.h>
#include <wx/colour.h>
#include <wx/combobox.h>

class wxAuiToolBar;
class wxDC;
class wxRect;

// A toolbar tile that shows pure red over the button face.
class CMFCToolBarButtonColor {
public:
    explicit CMFCToolBarButtonColor(int commandId) : m_nID(commandId) {}
    virtual ~CMFCToolBarButtonColor() = default;

    // Draws the button into rect: the face, the red tile (3 pixels in on the
    // left, 4 on the other sides) and, when highlighted or pressed and not
    // customising, a border.
    virtual void OnDraw(wxDC& dc, const wxRect& rect, bool highlighted, bool pressed,
                        bool customizing = false) const;

    int m_nID;
};

// The riser-height and formula box of the main toolbar (command 32951): an
// editable drop-down whose new entries go to the top and become its text.
class CMFCToolBarLiguan : public wxComboBox {
public:
    // A window's id must stay below 0x7FFF: the box carries its command's
    // alias (cmd::MenuId), and so do its events.
    CMFCToolBarLiguan(wxWindow* parent, int windowId = cmd::MenuId(cmd::ID_HEIGHT_COMBO),
                      int width = 300);

    // Adds text with its data value (or selects it when it is there already,
    // giving it the new data); an empty box also takes it as its text. The
    // entry ends up selected, at the top when it is new. Returns the index
    // of the last item.
    int AddItem(const wxString& text, long data = 0);

    // The data value of an item, 0 when none was given.
    long GetItemData(int index) const;

    void RemoveAllItems() { Clear(); }

    // The width the drop-down list asks for (the native list follows the box
    // on this platform, so it is kept for the callers that read it back).
    void SetDroppedWidth(int width) { m_droppedWidth = width; }
    int GetDroppedWidth() const { return m_droppedWidth; }

private:
    int m_droppedWidth = 0;
};

// A toolbar button with a drop-down menu that shows a colour: the element
// colour of the main toolbar (32961, menu 367) and the row colour of the
// data table (37475, menu 452). It lives beside its toolbar's tool of the same
// id and redraws that tool's image when its colour changes.
class CMFCToolBarMenuColorButton {
public:
    CMFCToolBarMenuColorButton(int commandId, int menuId, int image = cmd::IMAGE_COLOR_BUTTON);

    // The tool this button draws; the tool must exist with the button's id.
    void Attach(wxAuiToolBar* bar);
    wxAuiToolBar* GetToolBar() const { return m_pToolBar; }

    void SetColor(int r, int g, int b);
    wxColour GetColor() const { return wxColour(red, green, blue); }

    // Puts the button's look (its colour) on its tool and repaints it.
    void Redraw();

    // The image of the button for its colour.
    wxBitmapBundle MakeImage() const;

    int m_nID;
    int m_iMenu;
    int m_iImage;
    int red = 255;
    int green = 0;
    int blue = 0;

private:
    wxAuiToolBar* m_pToolBar = nullptr;
};
