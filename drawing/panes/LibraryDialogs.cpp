/*
 * Connects the data-add page with its library dialogs and carries the dialogs' reads and writes to
 * the project's store and to the program's shared files. Registration pairs each command with
 * hooks: one makes the window, the other loads it or sets its mode for the command that opened it.
 * A project write runs as a function on a ReplayContext inside the view's commit, and shared
 * records are announced only after that commit succeeded. SharedRecordChanged is the receiving
 * side: it brings the page's own dialogs, trees and table lines in line with a changed record
 * without dropping edits still unsaved in a dialog.
 */
#include "drawing/panes/LibraryDialogs.h"

#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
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
#include "Ordaline/Records.h"
#include "project/ProjectRecords.h"
#include "ui/CommandIds.h"
#include "ui/WindowSlots.h"
#include "ui/ProGridButton.h"
#include "libraries/records/CommonGroups.h"
#include "platform/Message.h"
#include "settings/store/ProgramState.h"

#include <array>
#include <exception>
#include <filesystem>
#include <system_error>
#include <functional>
#include <string>
#include <vector>

void RegisterLibraryDialogs()
{
    // One set of hooks serves two commands. The prepare hook therefore sets the choice mode both
    // ways, 1 for picking and 0 for plain browsing, or a window kept from a pick would stay in
    // pick mode.
    CPropertiesWnd::PageDialogHooks browser;
    browser.create = [](CPropertiesWnd& page) -> wxWindow* { return new CDialogQingdanDinge(&page); };
    browser.prepare = [](CPropertiesWnd&, wxWindow& window, int command, bool) {
        auto& dialog = static_cast<CDialogQingdanDinge&>(window);
        dialog.FillLibraryTree();
        dialog.m_iChoiceMode = command == cmd::ID_PAGE_LIBRARY_PICK ? 1 : 0;
    };
    CPropertiesWnd::RegisterPageDialog(cmd::ID_PAGE_LIBRARY_PICK, browser);
    CPropertiesWnd::RegisterPageDialog(cmd::ID_PAGE_NORM_LIBRARY, browser);

    // Shared by both added-item dialogs through their base class CDialogAddedItems; the
    // static_cast holds only while each window registered with it derives from that class. The
    // rows are read anew at every run, whatever firstUse says.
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
    // The tree is filled here and not in prepare, so opening the editor again, also by the other
    // command, does not fill it a second time.
    templates.create = [](CPropertiesWnd& page) -> wxWindow* {
        auto* dialog = new CDialogMoban(&page);
        dialog->FillTemplateTree();
        return dialog;
    };
    // Opened for related items, the editor first has the page's picker hide its controls; the page
    // may have no picker yet, hence the null test. The mode is set on both paths because the two
    // commands share the hooks.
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
                                        // The first use loads the list; a window that already
                                        // exists goes through Reopen instead.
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
    // Without a view, a project or an open store the work is not run and the result is false with
    // no message; the failure text is passed on only to Commit.
    CVeltranoView* view = page.View();
    if (!view || !view->m_pProject || !view->m_pProject->database)
        return false;
    return view->Commit(work, failure, parent);
}

}  // namespace

// ---- the project's shared records --------------------------------------------

namespace {

// The project of the page's window with its store open, or null.
Project* OpenProjectOf(const CPropertiesWnd& page)
{
    // Tests the whole chain of view, project and database, so a caller holding a non-null result
    // may use the project's records without further checks.
    CVeltranoView* view = page.View();
    return view && view->m_pProject && view->m_pProject->database ? view->m_pProject : nullptr;
}

// A change through the commit object, then every window of the project told.
bool CommitShared(const CPropertiesWnd& page, SharedRecord what, const std::function<void(ReplayContext&)>& work,
                  const wxString& failure, wxWindow* parent)
{
    // The commit comes first and Tell only after its success, so no window is sent to read a
    // change that was not stored. A failed commit leaves the other windows untold.
    Project* project = OpenProjectOf(page);
    if (!project || !CommitLibraryWrite(page, work, failure, parent))
        return false;
    RecordsOf(*project).Tell(what);
    return true;
}

}  // namespace

std::vector<std::string> CPropertiesWnd::ReadValueList(SharedList list)
{
    // With no open project the list is empty, which a caller cannot tell from a stored list
    // without entries. The two reads below behave alike.
    Project* project = OpenProjectOf(*this);
    return project ? RecordsOf(*project).Values(list) : std::vector<std::string>();
}

std::vector<AddedMainItem> CPropertiesWnd::ReadAddedMainItems()
{
    Project* project = OpenProjectOf(*this);
    return project ? RecordsOf(*project).AddedMainItems() : std::vector<AddedMainItem>();
}

std::vector<AddedRelatedItem> CPropertiesWnd::ReadAddedRelatedItems()
{
    Project* project = OpenProjectOf(*this);
    return project ? RecordsOf(*project).AddedRelatedItems() : std::vector<AddedRelatedItem>();
}

bool CPropertiesWnd::ChangeAddedMainItems(const ListChange<AddedMainItem>& change, const wxString& failure,
                                          wxWindow* parent)
{
    // An empty change makes no commit and tells no window, but the result still says whether the
    // project is open, so the caller sees success only where a real change could have been tried.
    if (change.Empty())
        return OpenProjectOf(*this) != nullptr;
    return CommitShared(
        *this, SharedRecord::AddedMainItems, [&](ReplayContext& ctx) { ctx.ChangeAddedMainItems(change); }, failure,
        parent);
}

bool CPropertiesWnd::ChangeAddedRelatedItems(const ListChange<AddedRelatedItem>& change, const wxString& failure,
                                             wxWindow* parent)
{
    if (change.Empty())
        return OpenProjectOf(*this) != nullptr;
    return CommitShared(
        *this, SharedRecord::AddedRelatedItems, [&](ReplayContext& ctx) { ctx.ChangeAddedRelatedItems(change); },
        failure, parent);
}

bool CPropertiesWnd::AddRelatedItems(const std::vector<std::array<std::string, 8>>& items, const wxString& failure,
                                     wxWindow* parent)
{
    // Uses CommitLibraryWrite directly and not CommitShared: the items are stored, but no
    // shared-record announcement is made from here.
    return CommitLibraryWrite(*this, [&](ReplayContext& ctx) { ctx.AddRelatedItems(items); }, failure, parent);
}

bool CPropertiesWnd::ChangeIncrementVariables(const std::vector<IncrementEdit>& edits, const wxString& failure,
                                              wxWindow* parent)
{
    // Unlike the added-item changes there is no early return for an empty list: the commit and the
    // announcement are made for it as well.
    return CommitShared(
        *this, SharedRecord::IncrementVariables, [&](ReplayContext& ctx) { ctx.ChangeIncrementVariables(edits); },
        failure, parent);
}

bool CPropertiesWnd::ChangeValueList(SharedList list, const ListChange<std::string>& change, const wxString& failure,
                                     wxWindow* parent)
{
    // Fetched before the commit, used after it. CommitShared fails when there is no open project,
    // so past that test the pointer is not null and may be dereferenced.
    Project* project = OpenProjectOf(*this);
    if (!CommitShared(
            *this, SharedRecord::ValueList, [&](ReplayContext& ctx) { ctx.ChangeValueList(list, change); }, failure,
            parent))
        return false;
    // This one list also feeds a height box outside the dialogs, which is refilled once the new
    // values are stored.
    if (list == SharedList::Liguan)
        openers::FillHeightCombo(*project);
    return true;
}

// ---- the program's files every window shares -----------------------------------

bool CPropertiesWnd::SaveItemTemplates(const wxString& failure, wxWindow* parent)
{
    CChildFrame* frame = FrameOfPane(this);
    if (!frame || !frame->m_pTemplateLibrary)
        return false;
    // The templates are written by the frame, not by the project's commit. An exception derived
    // from std::exception becomes a message over the parent window and a false result; a missing
    // frame or library above gives false without a message.
    try {
        frame->SaveItemTemplates();
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, failure, e);
        return false;
    }
    return true;
}

void CPropertiesWnd::ItemTemplatesReplaced()
{
    // The trees are marked whether or not the editor was ever opened; the dynamic_cast of a null
    // pointer gives null, so an editor not made yet is passed over.
    MarkItemTreesStale();
    if (auto* editor = dynamic_cast<CDialogMoban*>(m_pDlgMoban))
        editor->RecordsReplaced();
}

std::vector<CommonGroup> CPropertiesWnd::ReadCommonGroups()
{
    // Common groups are kept by project type in a file of the program, not in the project. The
    // error_code form of exists reports trouble as false instead of throwing, so an unreachable
    // file reads as no groups, like an empty type.
    const std::string type = ProjectType();
    std::error_code missing;
    CommonGroupOwner& groups = Program().CommonGroups();
    if (type.empty() || !std::filesystem::exists(groups.File(), missing))
        return {};
    return groups.Read(type);
}

bool CPropertiesWnd::ChangeCommonGroups(const ListChange<CommonGroup>& change, const wxString& failure,
                                        wxWindow* parent)
{
    // Without a project type there is no key to write under: false is returned with no message.
    // Errors while writing are shown to the user.
    const std::string type = ProjectType();
    if (type.empty())
        return false;
    try {
        Program().CommonGroups().Write(type, change);
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, failure, e);
        return false;
    }
    return true;
}

void CPropertiesWnd::CommonGroupsChanged(const std::string& projectType)
{
    // Groups of another project type do not concern this page, so its dialog is refreshed only
    // when the types are equal.
    if (auto* groups = dynamic_cast<CDialogChangyong*>(m_pDlgChangyong); groups && projectType == ProjectType())
        groups->GroupsChanged();
}

void CPropertiesWnd::SharedRecordChanged(SharedRecord what)
{
    // Each case reaches a dialog through dynamic_cast, so a dialog that was never made is skipped
    // while the page's own data is still brought up to date.
    switch (what) {
    case SharedRecord::IncrementVariables: {
        auto* editor = dynamic_cast<CDialogMobanZj*>(m_pDlgMobanZj);
        if (editor && editor->m_bEdited) {
            // The editor's records stay for its own save; the values that
            // count are the stored ones.
            if (Project* project = OpenProjectOf(*this)) {
                // Built apart and moved in whole, so a variable no longer stored also leaves the
                // map. The key joins category and name with an ampersand: category A and name b
                // give "A&b". Of two values with one key the later wins.
                IncrementVariables values;
                for (const ZJ_Val& value : RecordsOf(*project).Increments().values)
                    values.values[value.strLeibie + "&" + value.strName] = value.strVal;
                m_mapIncrementValues = std::move(values);
            }
        } else {
            // The category is read before LoadIncrementData runs and handed back afterwards, so
            // the editor can show the same one again. Without an editor only the page's data is
            // loaded.
            const std::string shown = editor ? editor->ShownCategory() : std::string();
            LoadIncrementData();
            if (editor)
                editor->RecordsReplaced(shown);
        }
        MarkIncrementTreesStale();
        // The data table's subtotals count with the variables.
        if (auto* frame = FrameOfPane(this); frame && frame->m_wndOutput)
            if (Project* project = OpenProjectOf(*this)) {
                // Rows of every drawing are collected without sorting them out; UpdateRowsInTable
                // passes over those that have no line in the table.
                std::vector<RowData*> rows;
                for (const auto& row : project->pTable->listRow)
                    rows.push_back(row.get());
                frame->m_wndOutput->UpdateRowsInTable(rows);
            }
        break;
    }
    case SharedRecord::ValueList:
        if (auto* lists = dynamic_cast<CDialogPeizhi*>(m_pDlgPeizhi))
            lists->ListChanged();
        break;
    case SharedRecord::AddedMainItems:
    case SharedRecord::AddedRelatedItems: {
        // Set for either kind of item and before the dialog is looked at, so the mark stands even
        // when no dialog is open or when it is left alone. A dialog with unsaved changes is not
        // reloaded, as LoadRows would replace what the user typed.
        m_bAddedItemsStale = 1;
        wxWindow* shown = what == SharedRecord::AddedMainItems ? m_pDlgQingdanDingeAdded : m_pDlgXiangAdded;
        if (auto* dialog = dynamic_cast<CDialogAddedItems*>(shown); dialog && !dialog->m_bModified)
            dialog->LoadRows();
        break;
    }
    }
}
