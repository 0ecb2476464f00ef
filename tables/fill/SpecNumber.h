// A size text (DN25, BV-2.5, YJV-4x25) cut into the text before its first
// number and that number, so that sizes of one kind sort by size: DN25
// before DN100. The category order and the reconciliation both sort by it.
#pragma once

#include <string>
#include <string_view>

// Trims blanks at both ends, then walks the bytes: digits and the first "."
// go to `number`, a later "." and every other byte to `text`, until a byte
// that is neither comes after a number that itself came after some text. A
// "." left at either end of the number is dropped. Appends to both outputs.
// DN25 gives DN and 25; BV-2.5 gives BV- and 2.5; YJV-4x25 gives YJV- and 4;
// 3x2.5 gives x and 32.5.
void SplitSpecNumber(std::string_view size, std::string& text, std::string& number);
