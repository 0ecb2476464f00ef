// The drawing control's commands on the base drawing (visibility, saved
// state, exploding, asking for the whole-drawing scale, which the view
// makes) and on the visibility of the
// measurement elements. The model work is in BaseDrawingOps; here it runs
// under the control's lock and the control repaints and reports.
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/OrdalineOperations.h"

#include "Ordaline/BaseDrawingOps.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/textdlg.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace ordaline {

namespace operations {

ScopedScaleFactorChooser::Chooser& CurrentScaleFactorChooser() {
    static ScopedScaleFactorChooser::Chooser chooser;
    return chooser;
}

using BaseCommand = bool (*)(DissectCadFile&, std::vector<CAD_META*>&);

// A visibility command on the picked entities: the model changes under the
// lock, then the picture is drawn again and the picks are reported.
void RunBaseCommand(COrdaline& control, BaseCommand command) {
    DissectCadFile* d = control.Dissect();
    if (!d) return;
    {
        const auto lock = control.LockData();
        std::vector<CAD_META*> picked = control.PickedEntities();
        command(*d, picked);
        control.PickEntities(picked, COrdaline::SelectHow::Replace);
    }
    control.ReSetBitmap();
    control.Send(318);
}

// Every element the control draws: the stored ones and the current measurement.
ElementMaps ShownMaps(DissectCadFile* d, std::map<int, CCeliangLine*>* current) {
    ElementMaps maps;
    if (d) maps.push_back(&d->m_mapCeliang);
    if (current) maps.push_back(current);
    return maps;
}

void ShowFailure(COrdaline& control, const wxString& what, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        platform::ShowFailure(&control, what, e);
    }
}

void ElementsShownChanged(COrdaline& control) {
    control.ElementsChanged();
    control.Refresh(false);
}

}  // namespace operations

bool AskScaleFactorText(wxWindow* parent, wxString& text) {
    if (const auto& chooser = operations::CurrentScaleFactorChooser()) return chooser(parent, text);
    // The enlargement empties the undo history: the user is told before.
    wxTextEntryDialog dialog(parent, wxString::FromUTF8("放大倍数（放大后撤销记录将清空，以前的操作不能再撤销）："),
                             wxString::FromUTF8("放大底图及底图上的测量图元"), text);
    if (dialog.ShowModal() != wxID_OK) return false;
    text = dialog.GetValue();
    return true;
}

ScopedScaleFactorChooser::ScopedScaleFactorChooser(Chooser chooser)
    : m_previous(operations::CurrentScaleFactorChooser()) {
    operations::CurrentScaleFactorChooser() = std::move(chooser);
}

ScopedScaleFactorChooser::~ScopedScaleFactorChooser() {
    operations::CurrentScaleFactorChooser() = std::move(m_previous);
}

}  // namespace ordaline

// ---- base-drawing visibility ------------------------------------------------------------------

void COrdaline::DiTu_YinchangSelect() { ordaline::operations::RunBaseCommand(*this, ordaline::HidePicked); }
void COrdaline::DiTu_YinchangTuceng() { ordaline::operations::RunBaseCommand(*this, ordaline::HideLayersOfPicked); }
void COrdaline::DiTu_YinchangXiangtong() { ordaline::operations::RunBaseCommand(*this, ordaline::HideSameAsPicked); }
void COrdaline::DiTu_ShowSelet() { ordaline::operations::RunBaseCommand(*this, ordaline::ShowOnlyPicked); }
void COrdaline::DiTu_ShowTuceng() { ordaline::operations::RunBaseCommand(*this, ordaline::ShowOnlyLayersOfPicked); }

void COrdaline::DiTu_ShowAll() {
    ordaline::operations::RunBaseCommand(*this, [](DissectCadFile& d, std::vector<CAD_META*>&) {
        return ordaline::ShowAllBase(d);
    });
}

void COrdaline::SaveNowDituZhuangtai() {
    DissectCadFile* d = Dissect();
    if (!d) return;
    std::exception_ptr failure;
    {
        std::lock_guard<std::recursive_mutex> lock(m_csData);
        // The file carries the saved state, so it is set before writing and
        // put back when the file cannot be written.
        BaseDrawingState previous = std::move(d->m_savedState);
        d->m_savedState = d->CaptureBaseState();
        if (m_pDrawing && !m_pDrawing->strFileName.empty() && !m_strProjectFolder.empty()) {
            try {
                const auto file = platform::PathInside(platform::Utf8Path(m_strProjectFolder), m_pDrawing->strFileName);
                ManageFile(m_strProgramFolder).WriteDrawingFile(file, *d);
            } catch (const std::exception&) {
                d->m_savedState = std::move(previous);
                failure = std::current_exception();
            }
        }
    }
    // The message waits for the user: never while holding the lock.
    if (failure) {
        ordaline::operations::ShowFailure(*this, wxString::FromUTF8("底图状态没有保存。"), failure);
        return;
    }
    ReSetBitmap();
}

void COrdaline::HuifuDituZhuangtai() {
    ordaline::operations::RunBaseCommand(*this, [](DissectCadFile& d, std::vector<CAD_META*>& picked) {
        const BaseDrawingState& saved = d.m_savedState;
        if (saved.listHidden.empty() && saved.mapLayerOn.empty())
            ordaline::ShowAllBase(d);  // nothing saved: everything shows
        else
            d.ApplyBaseState(saved);
        ordaline::DropHiddenPicks(d, picked);
        return true;
    });
}

// ---- exploding ------------------------------------------------------------------------------------

void COrdaline::ZhakaiZuheTuyuan() {
    DissectCadFile* d = Dissect();
    if (!d) return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_csData);
        // The parts join the entity array, which may move: every pointer into
        // it (index, picks) is made again.
        if (ordaline::ExplodePicked(*d, m_listPicked) == 0) return;
        BaseIndex().Build(*d);
    }
    ReSetBitmap();
    Send(318);
}

// ---- whole-drawing scale -------------------------------------------------------------------------

void COrdaline::ZhengtiFangda() {
    DissectCadFile* d = Dissect();
    if (!d) return;
    if (!ordaline::CanScaleDrawing(*d)) {
        platform::Inform(wxString::FromUTF8("图片图纸不能整体放大。"), this);
        return;
    }
    double factor = 0;
    wxString text;
    for (;;) {
        if (!ordaline::AskScaleFactorText(this, text)) return;
        const std::optional<double> parsed = ordaline::ParseScaleFactor(platform::ToUtf8(text));
        if (!parsed) {
            platform::Inform(wxString::FromUTF8("放大倍数必须是大于0的数字。"), this);
            continue;
        }
        // Coordinates past what the drawing reader accepts could neither be
        // shown nor read again, and the step cannot be taken back.
        bool inReach = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_csData);
            inReach = ordaline::ScaleStaysInReach(*d, CurrentElements(), *parsed);
        }
        if (inReach) {
            factor = *parsed;
            break;
        }
        platform::Inform(wxString::FromUTF8("放大倍数太大：放大后的坐标超出图纸能容纳的范围，请输入更小的倍数。"), this);
    }
    // The base drawing, the elements, their rows and the entity file change
    // together or not at all: the view makes the enlargement in one
    // transaction, and nothing here touches the model or the store.
    auto* enlargement = new ordaline::DrawingEnlargement{factor};
    SendHandOver(317, reinterpret_cast<std::intptr_t>(enlargement), DisposePayload<ordaline::DrawingEnlargement>);
}

// ---- texts -----------------------------------------------------------------------------------------

void COrdaline::ReaderText(CAD_TEXT* text) {
    if (!text) return;
    CadPoint corners[4];
    ordaline::MeasureText(*text, corners);
    BaseChanged();
}

void COrdaline::ReaderText(CAD_MTEXT* text) {
    if (!text) return;
    CadPoint corners[4];
    ordaline::MeasureText(*text, corners);
    BaseChanged();
}

// ---- measurement-element visibility ----------------------------------------------------------------

void COrdaline::HideCeliangTuyuan() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_csData);
        for (CCeliangLine* e : m_listSelected)
            if (e) e->m_bShown = 0;
    }
    QuXiaoXuanZe();
    ordaline::operations::ElementsShownChanged(*this);
}

void COrdaline::ShowCeliangTuyuan() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_csData);
        ordaline::ShowOnlySelectedElements(ordaline::operations::ShownMaps(Dissect(), m_pCurrentMap), m_listSelected);
    }
    ordaline::operations::ElementsShownChanged(*this);
}

void COrdaline::ShowXiangtongLiguan() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_csData);
        if (!ordaline::ShowSameRisers(ordaline::operations::ShownMaps(Dissect(), m_pCurrentMap), m_listSelected)) return;
    }
    ordaline::operations::ElementsShownChanged(*this);
}
