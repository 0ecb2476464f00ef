#include "app/ManageView.h"

wxIMPLEMENT_DYNAMIC_CLASS(CManageView, wxView);
