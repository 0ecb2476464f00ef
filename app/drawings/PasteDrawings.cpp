/*
 * Carries out the two paste commands of the project tree, one for a single drawing and one for a
 * project's value lists. Both take their source from the application's copy slots and their target
 * from the pane's current project. They first check that the remembered pointers still belong to
 * registered projects, then open both projects, and only then touch the databases. A drawing is
 * copied first and adopted into the target and its tree afterwards, while value lists are read in
 * full before the first write.
 */
#include "app/drawings/PasteDrawings.h"

#include "app/VeltranoApp.h"
#include "project/RecycleBin.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/TreeNodes.h"
#include "app/manager/XTreeCtrl.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"

void PasteDrawing(CManageTreeWnd& pane)
{
    CVeltranoApp& app = wxGetApp();
    // The slots are read into locals before they are cleared, so the early returns below cannot
    // leave an old drawing behind for a second paste.
    Project* from = app.m_pCopiedDrawingProject;
    Drawing* source = app.m_pCopiedDrawing;
    app.m_pCopiedDrawingProject = nullptr;
    app.m_pCopiedDrawing = nullptr;
    Project* target = pane.m_pCurProject;
    // The order matters: the remembered pointers may be stale, so from is asked about its drawing
    // only after it is known to be registered.
    if (!wxGetApp().IsRegistered(target) || !wxGetApp().IsRegistered(from) || !from->HoldsDrawing(source))
        return;
    // The drawing is looked up again after both projects are opened, because source is
    // dereferenced right below.
    if (!pane.EnsureProjectOpen(*from) || !pane.EnsureProjectOpen(*target) || !from->HoldsDrawing(source))
        return;
    const std::string name = source->strName;
    drawingbin::CopiedDrawing copied;
    try {
        copied = drawingbin::CopyDrawingToProject(*from, *source, *target);
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::ToWx("图纸“") + platform::ToWx(name) + platform::ToWx("”没有粘贴：") + platform::ToWx(platform::FailureText(e)),
                              platform::MessageButtons::Ok, platform::MessageIcon::Error, &pane);
        return;
    }
    // Reached only when the copy did not throw, so a failed paste adds neither a drawing nor a
    // node. The node created below keeps the address of the adopted drawing.
    Drawing& drawing = drawingbin::AdoptCopiedDrawing(*target, copied);
    const wxTreeItemId projectItem = pane.FindProjectItem(target);
    if (projectItem.IsOk()) {
        pane.GetTree()->AppendItem(projectItem, platform::ToWx(drawing.strName),
                                   target->iShenji ? IMAGE_DRAWING_REVIEW : IMAGE_DRAWING, -1,
                                   new CManageNodeData(TreeNodeKind::Drawing, target, &drawing));
        pane.GetTree()->Refresh();
    }
}

void PasteProfile(CManageTreeWnd& pane)
{
    CVeltranoApp& app = wxGetApp();
    Project* from = app.m_pCopiedProject;
    Project* target = pane.m_pCurProject;
    // Pasting a project's lists onto itself is ignored, as is a source or target that is no longer
    // registered.
    if (!wxGetApp().IsRegistered(from) || !wxGetApp().IsRegistered(target) || from == target)
        return;
    if (!pane.EnsureProjectOpen(*from) || !pane.EnsureProjectOpen(*target))
        return;
    try {
        ManageFile store(app.m_strAppFolderA);
        platform::Database& src = from->Db();
        platform::Database& dst = target->Db();
        const ValueList lists[] = {ValueList::Buwei,  ValueList::Xitong, ValueList::Zhilu,   ValueList::Fenbu,
                                   ValueList::Yongtu, ValueList::Beishu, ValueList::Miaoshu, ValueList::Yuliu};
        // Each list is stored with its kind, so the write loop below needs no second table to know
        // where the texts go.
        std::vector<std::pair<ValueList, std::vector<std::string>>> values;
        for (ValueList list : lists)
            values.emplace_back(list, store.Access_ReadValues(src, list));
        const auto risers = store.Access_ReadLiguan(src);
        const auto billItems = store.Access_ReadQingdanDingeAdded(src);
        const auto relatedItems = store.Access_ReadXiangguanxiangAdded(src);

        // The transaction starts after all source reads, so a read that fails happens before the
        // target is written to. A write that throws leaves the block before Commit, and the
        // message below reports it.
        platform::Transaction tx(dst);
        for (const auto& [list, texts] : values)
            for (const std::string& text : texts)
                store.Access_WriteValue(dst, list, text);
        for (const std::string& riser : risers)
            store.Access_WriteLiguan(dst, "", riser);
        // The fields are passed on by position: five for a bill item and eight for a related item.
        // The order read from the source must therefore match the parameters of the write call.
        for (const auto& i : billItems)
            store.Access_WriteQingdanDingeAdded(dst, i[0], i[1], i[2], i[3], i[4]);
        for (const auto& i : relatedItems)
            store.Access_WriteXiangguanxiangAdded(dst, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7]);
        tx.Commit();
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::ToWx("工程设置没有粘贴：") + platform::ToWx(platform::FailureText(e)), platform::MessageButtons::Ok,
                              platform::MessageIcon::Error, &pane);
    }
}
