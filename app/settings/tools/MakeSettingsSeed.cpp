// Build tool: writes the seed settings database and the empty norm database
// into the program folder.
//   BrevantaMakeSettingsSeed settings <output file>
//   BrevantaMakeSettingsSeed norm <output file>
#include "app/settings/SettingsSchema.h"

#include <exception>
#include <iostream>
#include <string_view>

int main(int argc, char** argv)
{
    const std::string_view kind = argc == 3 ? argv[1] : "";
    if (kind != "settings" && kind != "norm") {
        std::cerr << "usage: BrevantaMakeSettingsSeed settings|norm <output file>\n";
        return 2;
    }
    try {
        if (kind == "settings")
            settingsdb::WriteSettingsSeed(argv[2]);
        else
            settingsdb::WriteNormSeed(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "BrevantaMakeSettingsSeed: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
