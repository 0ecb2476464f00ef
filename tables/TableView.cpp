#include "tables/TableView.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTableView, wxView);
