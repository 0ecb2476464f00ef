// The project tree's "粘贴" on a project node (command 540): the drawing
// remembered by "复制" (539) is copied with everything that belongs to it into
// the current project under a free name; and command 542: the value lists of
// the project remembered by 541 are added to the current project's.
#pragma once

class CManageTreeWnd;

// The command of the project value lists' paste (工程设置 > 粘贴工程配置).
inline constexpr int kPasteProfileCommand = 542;

// Command 540. The copy slots are cleared whatever happens: a copied drawing
// is pasted once. A copied drawing or project that has gone does nothing.
void PasteDrawing(CManageTreeWnd& pane);

// Command 542: rooms, systems, branches, floors, uses, multiples, risers,
// added bill and norm items, added related items, descriptions and reserved
// texts of the copied project, added to the current project's (values it
// already has stay single), in one transaction. The copy slot stays.
void PasteProfile(CManageTreeWnd& pane);
