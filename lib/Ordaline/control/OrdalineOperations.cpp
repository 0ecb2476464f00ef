// The drawing control's commands on the base drawing (visibility, saved
// state, exploding, whole-drawing scale) and on the visibility of the
// measurement elements. The model work is in BaseDrawingOps; here it runs
// under the control's lock and the control repaints and reports.
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/OrdalineOperations.h"

#include "Ordaline/BaseDrawingOps.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/textdlg.h>

#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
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
        command(*d, control.m_listPicked);
    }
    control.ReSetBitmap();
    control.Send(318);
}

// Every element the control draws: the stored ones and the current measurement.
ElementMaps ShownMaps(COrdaline& control) {
    ElementMaps maps;
    if (DissectCadFile* d = control.Dissect()) maps.push_back(&d->m_mapCeliang);
    if (control.m_pCurrentMap) maps.push_back(control.m_pCurrentMap);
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
    wxTextEntryDialog dialog(parent, wxString::FromUTF8("放大倍数："),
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

namespace ordaline::operations {

// What the drawing record keeps of the model's extents.
struct RecordExtents {
    double minX = 0, minY = 0, maxX = 0, maxY = 0, dimTextHeight = 0;
    static RecordExtents Of(const Drawing& r) { return {r.dbMinX, r.dbMinY, r.dbMaxX, r.dbMaxY, r.dbDimTextHeight}; }
    static RecordExtents Of(const DissectCadFile& d) { return {d.dbMinX, d.dbMinY, d.dbMaxX, d.dbMaxY, d.dbDimTextHeight}; }
    void To(Drawing& r) const {
        r.dbMinX = minX;
        r.dbMinY = minY;
        r.dbMaxX = maxX;
        r.dbMaxY = maxY;
        r.dbDimTextHeight = dimTextHeight;
    }
};

}  // namespace ordaline::operations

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
        if (auto parsed = ordaline::ParseScaleFactor(platform::ToUtf8(text))) {
            factor = *parsed;
            break;
        }
        platform::Inform(wxString::FromUTF8("放大倍数必须是大于0的数字。"), this);
    }

    std::vector<CCeliangLine*> stored;
    std::exception_ptr failure;
    {
        std::lock_guard<std::recursive_mutex> lock(m_csData);
        std::set<CCeliangLine*> all;
        for (auto& [num, e] : d->m_mapCeliang)
            if (e) {
                all.insert(e);
                stored.push_back(e);
            }
        if (m_pCurrentMap)
            for (auto& [num, e] : *m_pCurrentMap)
                if (e) all.insert(e);
        const auto scaleAll = [&](double f) {
            ordaline::ScaleDrawing(*d, f);
            for (CCeliangLine* e : all) ordaline::ScaleElement(*e, f);
        };
        scaleAll(factor);

        if (m_pCurrentProject && m_pDrawing && !m_pDrawing->strFileName.empty()) {
            // The elements, the drawing record and the entity file are stored
            // together or not at all; the model goes back when they are not.
            using ordaline::operations::RecordExtents;
            const RecordExtents before = RecordExtents::Of(*m_pDrawing);
            bool fileWritten = false;
            ManageFile store(m_strProgramFolder);
            std::filesystem::path file;
            try {
                file = platform::PathInside(platform::Utf8Path(m_strProjectFolder), m_pDrawing->strFileName);
                RecordExtents::Of(*d).To(*m_pDrawing);
                platform::Database& db = m_pCurrentProject->Db();
                platform::Transaction tx(db);
                for (CCeliangLine* e : stored) store.Access_UpdataCL(db, *e, m_pDrawing->strName);
                store.Access_UpdataDraw(db, *m_pDrawing);
                store.WriteDrawingFile(file, *d);
                fileWritten = true;
                tx.Commit();
            } catch (const std::exception&) {
                failure = std::current_exception();
                scaleAll(1 / factor);
                before.To(*m_pDrawing);
                if (fileWritten) {
                    try {
                        store.WriteDrawingFile(file, *d);
                    } catch (const std::exception&) {
                        // The message below is all the user can be told.
                    }
                }
            }
        }
        if (!failure) {
            BaseIndex().Build(*d);
            ElementsChanged();
        }
    }
    if (failure) {
        ordaline::operations::ShowFailure(*this, wxString::FromUTF8("图纸没有放大。"), failure);
        return;
    }
    for (CCeliangLine* e : stored) Send(32, reinterpret_cast<std::intptr_t>(e));
    Send(317);
    ReSetBitmap();
    FullShow();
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
        ordaline::ShowOnlySelectedElements(ordaline::operations::ShownMaps(*this), m_listSelected);
    }
    ordaline::operations::ElementsShownChanged(*this);
}

void COrdaline::ShowXiangtongLiguan() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_csData);
        if (!ordaline::ShowSameRisers(ordaline::operations::ShownMaps(*this), m_listSelected)) return;
    }
    ordaline::operations::ElementsShownChanged(*this);
}
