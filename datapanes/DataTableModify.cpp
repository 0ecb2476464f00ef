// 修改勾选行: chosen fields of every ticked row replaced, prefixed, suffixed
// or, for the multiple, added to or multiplied, as one undo step.
#include "datapanes/OutputWnd.h"

void COutputWnd::BindModifyCommands() {}
void COutputWnd::OnModifyTickedRows() {}
