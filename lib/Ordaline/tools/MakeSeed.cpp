// Build tool: writes the empty project database that new projects and the
// recycle bin are copied from.
//   OrdalineMakeSeed <output file>
#include "Ordaline/ProjectDatabase.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: OrdalineMakeSeed <output file>\n";
        return 2;
    }
    try {
        ordaline::WriteProjectSeed(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "OrdalineMakeSeed: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
