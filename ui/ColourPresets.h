// The eight preset colours that measurement elements and data rows take from
// the colour drop-downs, with the command of each drop-down.
#pragma once

#include "ui/CommandIds.h"

#include <array>

namespace frame {

struct ColourPreset {
    const char* text;    // UTF-8 menu text
    int elementCommand;  // item of menu 367 (element colour button)
    int rowCommand;      // item of menu 452 (row colour button of the data table)
    int red, green, blue;
};

// In the order of the colour menu.
inline constexpr std::array<ColourPreset, 8> kColourPresets{{
    {"红色", cmd::ID_ELEMENT_COLOUR_RED, cmd::ID_ROW_COLOUR_RED, 255, 0, 0},
    {"黄色", cmd::ID_ELEMENT_COLOUR_YELLOW, cmd::ID_ROW_COLOUR_YELLOW, 255, 255, 0},
    {"紫色", cmd::ID_ELEMENT_COLOUR_PURPLE, cmd::ID_ROW_COLOUR_PURPLE, 160, 32, 240},
    {"白色", cmd::ID_ELEMENT_COLOUR_WHITE, cmd::ID_ROW_COLOUR_WHITE, 255, 255, 255},
    {"淡蓝", cmd::ID_ELEMENT_COLOUR_LIGHT_BLUE, cmd::ID_ROW_COLOUR_LIGHT_BLUE, 135, 206, 235},
    {"褐色", cmd::ID_ELEMENT_COLOUR_BROWN, cmd::ID_ROW_COLOUR_BROWN, 160, 82, 45},
    {"桔黄", cmd::ID_ELEMENT_COLOUR_ORANGE, cmd::ID_ROW_COLOUR_ORANGE, 255, 128, 0},
    {"粉色", cmd::ID_ELEMENT_COLOUR_PINK, cmd::ID_ROW_COLOUR_PINK, 255, 128, 255},
}};

// "·····更多·····" (cmd::ID_ELEMENT_COLOUR_MORE, cmd::ID_ROW_COLOUR_MORE):
// the colour chooser.
inline constexpr const char* kMoreColourText = "·····更多·····";

}  // namespace frame
