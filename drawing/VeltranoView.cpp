#include "drawing/VeltranoView.h"

wxIMPLEMENT_DYNAMIC_CLASS(CVeltranoView, wxView);
