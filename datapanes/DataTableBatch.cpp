// Batch modify: the rows of the drawing that meet the dialog's conditions
// shown, or changed together as one undo step.
#include "datapanes/OutputWnd.h"

void COutputWnd::BindBatchCommands() {}
void COutputWnd::MakeBatchModifyDialog() {}
void COutputWnd::OnBatchModifyCommand() {}
void COutputWnd::PreviewBatchModify() {}
void COutputWnd::ApplyBatchModify() {}
