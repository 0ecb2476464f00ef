#include "drawing/panes/LibraryDialogs.h"

#include "drawing/panes/PropertiesWnd.h"
#include "libraries/DialogAddedItems.h"
#include "libraries/DialogChangyong.h"
#include "libraries/DialogMoban.h"
#include "libraries/DialogMobanZj.h"
#include "libraries/DialogQingdanDinge.h"
#include "libraries/DialogXiangGuanli.h"
#include "settings/DialogPeizhi.h"
#include "ui/ProGridButton.h"

void RegisterLibraryDialogs()
{
    CPropertiesWnd::PageDialogHooks browser;
    browser.create = [](CPropertiesWnd& page) -> wxWindow* { return new CDialogQingdanDinge(&page); };
    browser.prepare = [](CPropertiesWnd&, wxWindow& window, int command, bool) {
        auto& dialog = static_cast<CDialogQingdanDinge&>(window);
        dialog.FillLibraryTree();
        dialog.m_iChoiceMode = command == 33007 ? 1 : 0;
    };
    CPropertiesWnd::RegisterPageDialog(33007, browser);
    CPropertiesWnd::RegisterPageDialog(32789, browser);

    auto reload = [](CPropertiesWnd&, wxWindow& window, int, bool) {
        static_cast<CDialogAddedItems&>(window).LoadRows();
    };
    CPropertiesWnd::RegisterPageDialog(
        32790, {[](CPropertiesWnd& page) -> wxWindow* { return new CDialogQingdanDingeAdded(&page); }, reload});
    CPropertiesWnd::RegisterPageDialog(
        33008, {[](CPropertiesWnd& page) -> wxWindow* { return new CDialogXiangAdded(&page); }, reload});
    // Modal, made for each opening and destroyed after it.
    CPropertiesWnd::RegisterPageDialog(
        33018, {[](CPropertiesWnd& page) -> wxWindow* { return new CDialogXiangGuanli(&page); }, {}});
    // Loaded once when made; later openings show it as it was left.
    CPropertiesWnd::RegisterPageDialog(
        37349, {[](CPropertiesWnd& page) -> wxWindow* { return new CDialogChangyong(&page); },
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
        if (command == 33019 && page.m_pPicker)
            page.m_pPicker->HideAllControls();
        static_cast<CDialogMoban&>(window).m_iChoiceMode = command == 33019 ? 1 : 0;
    };
    templates.keepSize = true;
    CPropertiesWnd::RegisterPageDialog(33006, templates);
    CPropertiesWnd::RegisterPageDialog(33019, templates);
    CPropertiesWnd::PageDialogHooks variables;
    variables.create = [](CPropertiesWnd& page) -> wxWindow* {
        auto* dialog = new CDialogMobanZj(&page);
        dialog->FillVariableTree();
        return dialog;
    };
    variables.keepSize = true;
    CPropertiesWnd::RegisterPageDialog(37537, variables);
}

void RegisterConfigListWindow()
{
    CPropertiesWnd::RegisterPageDialog(
        37422, {[](CPropertiesWnd& page) -> wxWindow* { return new CDialogPeizhi(&page); },
                [](CPropertiesWnd&, wxWindow& window, int, bool firstUse) {
                    auto& dialog = static_cast<CDialogPeizhi&>(window);
                    if (firstUse)
                        dialog.LoadFenbu();
                    else
                        dialog.Reopen();
                }});
}
