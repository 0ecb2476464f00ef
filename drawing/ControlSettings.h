// The program's settings as the drawing window's CAD control takes them:
// one routine per group, each group given whole in one call (the control
// takes its lock for it), from the window's opening and from the settings
// pane alike.
#pragma once

class COrdaline;
struct SettingsBlock;

void GiveWiringSettings(COrdaline& cad, const SettingsBlock& settings);
void GivePrecisionSettings(COrdaline& cad, const SettingsBlock& settings);
void GiveSyncSettings(COrdaline& cad, const SettingsBlock& settings);
// The default texts of new elements and whether a click adds to the selection.
void GiveElementDefaults(COrdaline& cad, const SettingsBlock& settings);
// The base drawing's colour in the grey mode (the caller repaints).
void GiveBaseColour(COrdaline& cad, const SettingsBlock& settings);
