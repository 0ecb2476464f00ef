// The eight preset colours that measurement elements and data rows take from
// the colour drop-downs, with the command of each drop-down.
#pragma once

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
    {"红色", 32963, 37476, 255, 0, 0},
    {"黄色", 32972, 37477, 255, 255, 0},
    {"紫色", 32973, 37478, 160, 32, 240},
    {"白色", 32974, 37479, 255, 255, 255},
    {"淡蓝", 32975, 37480, 135, 206, 235},
    {"褐色", 32976, 37481, 160, 82, 45},
    {"桔黄", 32977, 37482, 255, 128, 0},
    {"粉色", 32978, 37483, 255, 128, 255},
}};

// "·····更多·····": the colour chooser.
inline constexpr int kMoreElementColour = 32979;
inline constexpr int kMoreRowColour = 37484;
inline constexpr const char* kMoreColourText = "·····更多·····";

// "擦除颜色" of the row colour menu: rows back to no colour.
inline constexpr int kClearRowColour = 37485;

}  // namespace frame
