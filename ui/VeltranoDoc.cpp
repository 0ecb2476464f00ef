/*
 * Registers the document class with wxWidgets' run-time class information, enabling creation by
 * class.
 */
#include "ui/VeltranoDoc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CVeltranoDoc, wxDocument);
