#include "drawing/DialogCeng.h"

#include "Ordaline/CadModel.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/DialogPlacement.h"
#include "platform/WxText.h"

#include <wx/checklst.h>
#include <wx/sizer.h>

#include <map>
#include <mutex>
#include <set>

CDialogCeng::CDialogCeng(wxWindow* parent)
    : wxDialog(parent, IDD, wxString::FromUTF8("图层选择管理器"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_list = new wxCheckListBox(this, IDC_LAYERS, wxDefaultPosition, ConvertDialogToPixels(wxSize(160, 180)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);
    platform::CentreOnOwner(*this);
}

void CDialogCeng::CountLayerEntities(COrdaline& control)
{
    m_layers.clear();
    m_list->Clear();
    DissectCadFile* drawing = control.Dissect();
    if (!drawing)
        return;
    // A layer named only by its entities is listed as well.
    std::map<std::string, int> counts;
    for (const auto& [name, layer] : drawing->m_mapLayers)
        counts[name];
    for (const CAD_META& meta : drawing->m_arrEntities)
        if (meta.pEntity)
            ++counts[meta.pEntity->strLayer];
    for (const auto& [name, count] : counts) {
        m_layers.push_back({name, count});
        m_list->Append(platform::ToWx(name) + wxString::Format(" (%d)", count));
    }
}

void CDialogCeng::RefreshLayerSelection(COrdaline& control)
{
    std::set<std::string> picked;
    {
        std::lock_guard lock(control.m_csData);
        for (const CAD_META* meta : control.m_listPicked)
            if (meta && meta->pEntity)
                picked.insert(meta->pEntity->strLayer);
    }
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        m_list->Check(static_cast<unsigned>(i), picked.count(m_layers[i].strName) != 0);
}

bool CDialogCeng::IsLayerTicked(std::size_t index) const
{
    return index < m_layers.size() && m_list->IsChecked(static_cast<unsigned>(index));
}
