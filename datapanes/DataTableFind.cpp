// 查找 of the data table's toolbar.
#include "datapanes/OutputWnd.h"

void COutputWnd::BindFindCommands() {}
void COutputWnd::OnFind() {}
void COutputWnd::SplitFindPattern(const std::string&) {}
bool COutputWnd::MatchFindPattern(const std::string&) const { return false; }
