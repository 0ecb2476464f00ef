// Build tool: writes the seed settings database, the empty norm database
// and the empty assignment templates into the program folder.
//   BrevantaMakeSettingsSeed settings <output file>
//   BrevantaMakeSettingsSeed norm <output file>
//   BrevantaMakeSettingsSeed zidong <output file>
#include "app/settings/SettingsSchema.h"

#include <exception>
#include <iostream>
#include <string_view>

int main(int argc, char** argv)
{
    const std::string_view kind = argc == 3 ? argv[1] : "";
    if (kind != "settings" && kind != "norm" && kind != "zidong") {
        std::cerr << "usage: BrevantaMakeSettingsSeed settings|norm|zidong <output file>\n";
        return 2;
    }
    try {
        if (kind == "settings")
            settingsdb::WriteSettingsSeed(argv[2]);
        else if (kind == "norm")
            settingsdb::WriteNormSeed(argv[2]);
        else
            settingsdb::WriteZidongSeed(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "BrevantaMakeSettingsSeed: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
