// The data table into an Excel workbook.
#include "datapanes/OutputWnd.h"

void COutputWnd::BindExportCommands() {}
void COutputWnd::OnExportTable() {}
void COutputWnd::OnExportRisers() {}
