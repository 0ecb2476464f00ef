// The framework's and the toolkit's own texts (stock buttons, message box
// buttons, file choosers) in Chinese, whatever locale the environment gives:
// the program's users read Chinese, and a box that says OK/Cancel beside
// Chinese text reads as broken.
#pragma once

namespace platform {

// Loads the framework's Chinese catalog (with our corrections: "确定" for OK,
// as the toolkit and our own dialogs say it) and makes the toolkit's gettext
// read its Chinese texts. Leaves the character and number locales alone, so
// number parsing and printing stay "C". Called once at start-up, after the
// toolkit has started and before the first window.
void UseChineseTranslations();

}  // namespace platform
