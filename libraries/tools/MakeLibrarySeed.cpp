// Build tool: writes a library database seed into the program folder from
// the SQL script kept in the repository.
//   BrevantaMakeLibrarySeed <script.sql> <output file>
#include "app/settings/SettingsSchema.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: BrevantaMakeLibrarySeed <script.sql> <output file>\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "BrevantaMakeLibrarySeed: cannot read " << argv[1] << '\n';
            return 1;
        }
        const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        settingsdb::WriteSeedFromScript(argv[2], script);
    } catch (const std::exception& e) {
        std::cerr << "BrevantaMakeLibrarySeed: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
