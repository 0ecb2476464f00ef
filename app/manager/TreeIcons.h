// The six small pictures of the project tree (TreeImage order), drawn as
// SVG so that they stay sharp at any scale.
#pragma once

#include <wx/bmpbndl.h>
#include <wx/vector.h>

wxVector<wxBitmapBundle> ManageTreeImages();
