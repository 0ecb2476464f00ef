// The document of every window kind (project manager, drawing, table). It
// only points at records the project owns; the window openers set the
// pointers right after the document is created.
#pragma once

#include <wx/docview.h>

#include <string>

class TableClass;
class Drawing;

class CVeltranoDoc : public wxDocument {
public:
    CVeltranoDoc() = default;

    bool OnNewDocument() override { return wxDocument::OnNewDocument(); }

    TableClass* m_pTable = nullptr;   // the project's row table; its owner leads to the Project
    Drawing* m_pDrawing = nullptr;    // only in drawing windows
    std::string m_strText;

private:
    wxDECLARE_DYNAMIC_CLASS(CVeltranoDoc);
};

// Document type names by which the window openers find their template.
inline constexpr const char* kManageDocName = "Manage";
inline constexpr const char* kVeltranoDocName = "Veltrano";
inline constexpr const char* kHuizongDocName = "Huizong";
