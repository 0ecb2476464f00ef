// The nodes of the project tree: what each node stands for, its image, and
// the rule that decides what dropping one node on another does.
//
// Each node carries a CManageNodeData naming its kind and the records it
// shows (the project, the drawing). The records belong to the registered
// projects; the pane checks them against the register before using them, so
// a node whose record is gone is never acted on.
#pragma once

#include "tables/fill/TableKinds.h"  // the table kinds; only the summary and the detail get nodes

#include <wx/treebase.h>

#include <memory>
#include <string>

class Project;
class TableClass;
class Drawing;

enum class TreeNodeKind {
    None,       // no node, or a node whose record is gone
    Root,       // "工程管理器": the single root "装修工程"
    Directory,  // "目录"
    Project,    // "工程"
    Table,      // "工程量汇总表" and the other three table kinds
    Drawing,    // "图"
};

// The images of the tree, in image-list order.
enum TreeImage {
    IMAGE_ROOT = 0,
    IMAGE_PROJECT = 1,
    IMAGE_TABLE = 2,
    IMAGE_DRAWING = 3,
    IMAGE_DIRECTORY = 4,
    IMAGE_DRAWING_REVIEW = 5,
    IMAGE_COUNT = 6,
};

inline constexpr const char* kRootLabel = "装修工程";

class CManageNodeData : public wxTreeItemData {
public:
    explicit CManageNodeData(TreeNodeKind kind, Project* project = nullptr, Drawing* drawing = nullptr,
                             std::string table = {})
        : m_kind(kind), m_pProject(project), m_pDrawing(drawing), m_strTable(std::move(table))
    {
    }

    CManageNodeData* Clone() const { return new CManageNodeData(m_kind, m_pProject, m_pDrawing, m_strTable); }

    TreeNodeKind m_kind;
    Project* m_pProject;     // projects, tables and drawings: the project
    Drawing* m_pDrawing;     // drawings only
    std::string m_strTable;  // tables only: the table kind text
};

// What a node stands for, as FindTreeItemObject gives it.
struct TreeItemObject {
    TreeNodeKind kind = TreeNodeKind::None;
    std::string kindText;  // "工程管理器", "目录", "工程", a table kind, "图"; empty for None
    Project* project = nullptr;  // set for projects, tables and drawings
    TableClass* table = nullptr;  // set for tables
    Drawing* drawing = nullptr;  // set for drawings
};

// What a drop does.
enum class DropAction {
    Nothing,         // the combination is refused
    IntoLast,        // move into the target (the root when there is none), last
    After,           // place after the target, under the target's parent
    ReorderDrawing,  // a drawing placed after the target among its project's drawings
};

// The drop rule. A missing target is passed as kind None at depth 0 and
// counts as the root. Depth is the number of steps up to the root (the root
// has 0). sameParent: dragged node and target have the same parent.
DropAction DecideDrop(TreeNodeKind dragged, int draggedDepth, TreeNodeKind target, int targetDepth,
                      bool sameParent);
