// Build tool: writes the program folder's database seeds.
//   BrevantaMakeSeed settings <output file>   the seed settings database
//   BrevantaMakeSeed norm <output file>       the empty norm database
//   BrevantaMakeSeed zidong <output file>     the empty assignment templates
//   BrevantaMakeSeed script <script.sql> <output file>
//                                             a database from an SQL script
#include "settings/store/SettingsSchema.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    const std::string_view kind = argc >= 2 ? argv[1] : "";
    const bool fromScript = kind == "script" && argc == 4;
    if (!fromScript && (argc != 3 || (kind != "settings" && kind != "norm" && kind != "zidong"))) {
        std::cerr << "usage: BrevantaMakeSeed settings|norm|zidong <output file>\n"
                     "       BrevantaMakeSeed script <script.sql> <output file>\n";
        return 2;
    }
    try {
        if (fromScript) {
            std::ifstream in(argv[2], std::ios::binary);
            if (!in) {
                std::cerr << "BrevantaMakeSeed: cannot read " << argv[2] << '\n';
                return 1;
            }
            const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            settingsdb::WriteSeedFromScript(argv[3], script);
        } else if (kind == "settings") {
            settingsdb::WriteSettingsSeed(argv[2]);
        } else if (kind == "norm") {
            settingsdb::WriteNormSeed(argv[2]);
        } else {
            settingsdb::WriteZidongSeed(argv[2]);
        }
    } catch (const std::exception& e) {
        std::cerr << "BrevantaMakeSeed: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
