// The drawing's layers (图层选择管理器): each layer with the number of its
// entities, ticked when one of the picked base entities lies on it.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class COrdaline;
class wxCheckListBox;

class CDialogCeng : public wxDialog {
public:
    enum { IDD = 600 };
    enum ControlId { IDC_LAYERS = 1001 };

    explicit CDialogCeng(wxWindow* parent);

    // Counts the entities of each layer of the control's drawing.
    void CountLayerEntities(COrdaline& control);
    // Ticks the layers of the control's picked entities.
    void RefreshLayerSelection(COrdaline& control);

    struct Layer {
        std::string strName;
        int iCount = 0;
    };
    const std::vector<Layer>& Layers() const { return m_layers; }
    // Whether the layer at that place of the list is ticked.
    bool IsLayerTicked(std::size_t index) const;

private:
    std::vector<Layer> m_layers;   // in name order
    wxCheckListBox* m_list = nullptr;
};
