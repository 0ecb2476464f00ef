// Framework headers shared by every window file; compiled once per target.
#pragma once
#include <wx/wx.h>
#include <wx/grid.h>
#include <wx/aui/aui.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
