// Cells of the data table through the clipboard, and row groups moved by
// cut and paste.
#include "datapanes/OutputWnd.h"

void COutputWnd::BindClipboardCommands() {}
void COutputWnd::CutCells() {}
void COutputWnd::CopyCells() {}
void COutputWnd::PasteCells() {}
void COutputWnd::DeleteCellContents() {}
