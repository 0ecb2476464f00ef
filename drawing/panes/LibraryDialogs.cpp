#include "drawing/panes/LibraryDialogs.h"

#include "drawing/panes/PropertiesWnd.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "libraries/DialogAddedItems.h"
#include "libraries/DialogChangyong.h"
#include "libraries/DialogMoban.h"
#include "libraries/DialogMobanZj.h"
#include "libraries/DialogQingdanDinge.h"
#include "libraries/DialogXiangGuanli.h"
#include "settings/DialogPeizhi.h"
#include "ui/CommandIds.h"
#include "ui/ProGridButton.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

void RegisterLibraryDialogs()
{
    CPropertiesWnd::PageDialogHooks browser;
    browser.create = [](CPropertiesWnd& page) -> wxWindow* { return new CDialogQingdanDinge(&page); };
    browser.prepare = [](CPropertiesWnd&, wxWindow& window, int command, bool) {
        auto& dialog = static_cast<CDialogQingdanDinge&>(window);
        dialog.FillLibraryTree();
        dialog.m_iChoiceMode = command == cmd::ID_PAGE_LIBRARY_PICK ? 1 : 0;
    };
    CPropertiesWnd::RegisterPageDialog(cmd::ID_PAGE_LIBRARY_PICK, browser);
    CPropertiesWnd::RegisterPageDialog(cmd::ID_PAGE_NORM_LIBRARY, browser);

    auto reload = [](CPropertiesWnd&, wxWindow& window, int, bool) {
        static_cast<CDialogAddedItems&>(window).LoadRows();
    };
    CPropertiesWnd::RegisterPageDialog(
        cmd::ID_PAGE_ADDED_ITEMS,
        {[](CPropertiesWnd& page) -> wxWindow* { return new CDialogQingdanDingeAdded(&page); }, reload});
    CPropertiesWnd::RegisterPageDialog(
        cmd::ID_RELATED_ADDED_ITEMS,
        {[](CPropertiesWnd& page) -> wxWindow* { return new CDialogXiangAdded(&page); }, reload});
    // Modal, made for each opening and destroyed after it.
    CPropertiesWnd::RegisterPageDialog(
        cmd::ID_RELATED_MANAGER,
        {[](CPropertiesWnd& page) -> wxWindow* { return new CDialogXiangGuanli(&page); }, {}});
    // Loaded once when made; later openings show it as it was left.
    CPropertiesWnd::RegisterPageDialog(
        cmd::ID_PAGE_GROUPS, {[](CPropertiesWnd& page) -> wxWindow* { return new CDialogChangyong(&page); },
                             [](CPropertiesWnd&, wxWindow& window, int, bool firstUse) {
                                 if (firstUse)
                                     static_cast<CDialogChangyong&>(window).LoadCommonGroups();
                             }});

    // The template editors keep their own size beside the page; their trees
    // are filled when they are made, later changes reach them through the
    // editors' own refreshes.
    CPropertiesWnd::PageDialogHooks templates;
    templates.create = [](CPropertiesWnd& page) -> wxWindow* {
        auto* dialog = new CDialogMoban(&page);
        dialog->FillTemplateTree();
        return dialog;
    };
    templates.prepare = [](CPropertiesWnd& page, wxWindow& window, int command, bool) {
        if (command == cmd::ID_RELATED_TEMPLATES && page.m_pPicker)
            page.m_pPicker->HideAllControls();
        static_cast<CDialogMoban&>(window).m_iChoiceMode = command == cmd::ID_RELATED_TEMPLATES ? 1 : 0;
    };
    templates.keepSize = true;
    CPropertiesWnd::RegisterPageDialog(cmd::ID_PAGE_TEMPLATES, templates);
    CPropertiesWnd::RegisterPageDialog(cmd::ID_RELATED_TEMPLATES, templates);
    CPropertiesWnd::PageDialogHooks variables;
    variables.create = [](CPropertiesWnd& page) -> wxWindow* {
        auto* dialog = new CDialogMobanZj(&page);
        dialog->FillVariableTree();
        return dialog;
    };
    variables.keepSize = true;
    CPropertiesWnd::RegisterPageDialog(cmd::ID_PAGE_VARIABLE_TEMPLATES, variables);
}

void RegisterConfigListWindow()
{
    CPropertiesWnd::RegisterPageDialog(
        cmd::ID_PAGE_CONFIG_FILES, {[](CPropertiesWnd& page) -> wxWindow* { return new CDialogPeizhi(&page); },
                                    [](CPropertiesWnd&, wxWindow& window, int, bool firstUse) {
                                        auto& dialog = static_cast<CDialogPeizhi&>(window);
                                        if (firstUse)
                                            dialog.LoadFenbu();
                                        else
                                            dialog.Reopen();
                                    }});
}

namespace {

// A dialog's write made through the page's window's commit object.
bool CommitLibraryWrite(const CPropertiesWnd& page, const std::function<void(ReplayContext&)>& work,
                        const wxString& failure, wxWindow* parent)
{
    CVeltranoView* view = page.View();
    if (!view || !view->m_pProject || !view->m_pProject->database)
        return false;
    return view->Commit(work, failure, parent);
}

}  // namespace

bool CPropertiesWnd::SaveAddedMainItems(const std::vector<std::array<std::string, 5>>& loaded,
                                        const std::vector<std::array<std::string, 5>>& rows,
                                        const wxString& failure, wxWindow* parent)
{
    return CommitLibraryWrite(
        *this, [&](ReplayContext& ctx) { ctx.SaveAddedMainItems(loaded, rows); }, failure, parent);
}

bool CPropertiesWnd::SaveAddedRelatedItems(const std::vector<std::array<std::string, 8>>& loaded,
                                           const std::vector<std::array<std::string, 8>>& rows,
                                           const wxString& failure, wxWindow* parent)
{
    return CommitLibraryWrite(
        *this, [&](ReplayContext& ctx) { ctx.SaveAddedRelatedItems(loaded, rows); }, failure, parent);
}

bool CPropertiesWnd::AddRelatedItems(const std::vector<std::array<std::string, 8>>& items, const wxString& failure,
                                     wxWindow* parent)
{
    return CommitLibraryWrite(*this, [&](ReplayContext& ctx) { ctx.AddRelatedItems(items); }, failure, parent);
}

bool CPropertiesWnd::SaveIncrementTemplates(const std::vector<std::string>& categories,
                                            const std::vector<ZJ_Val>& values, const wxString& failure,
                                            wxWindow* parent)
{
    return CommitLibraryWrite(
        *this, [&](ReplayContext& ctx) { ctx.SaveIncrementTemplates(categories, values); }, failure, parent);
}
