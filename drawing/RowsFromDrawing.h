// Rows the drawing window makes from what the control prepared: its
// block groups (309), pending element groups (507, 508), its ready-made rows (316), the line
// groups of a wiring run (311), the picked texts or its text list (650), and distribution
// boxes from the picked texts (frame command 37494).
//
// Each operation writes its counters, elements and rows in one
// transaction; rows, elements, the control and the data table change only
// once it committed. A failure shows one message and changes nothing the
// user sees (the control's new elements stay in its pool, unlinked).
// Elements that became rows leave the current measurement, and the
// data-add page then shows what is left of it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CVeltranoView;
struct BlockGroup;
struct LineGroups;

// 309, 507, 508, 316: one undo step (kind 1, variant 7) for the whole
// event. 309's rows keep the ids 308 gave them, and each block keeps its
// row's item name (written before the step, and not taken back with it).
void CommitBlockGroups(CVeltranoView& view, std::map<std::string, BlockGroup>& groups);
void CommitPendingGroups(CVeltranoView& view);
void CommitNamedGroups(CVeltranoView& view);
void CommitPendingRows(CVeltranoView& view);
// 311: every circuit of one wiring run in one transaction and one undo
// step (kind 1, variant 7), all or none; each group's row slot gets its row.
void CommitLineGroups(CVeltranoView& view, LineGroups& circuits);
// 650: lParam 0 the picked texts as labels with locator risers, otherwise
// the control's text list. No undo step.
void GenerateRowsFromTexts(CVeltranoView& view, std::intptr_t lParam);
// 37494 after the frame's review check: asks CDialogPDXSet how the picked
// texts become rows with count marks. No undo step.
void GenerateDistributionBoxRows(CVeltranoView& view);
