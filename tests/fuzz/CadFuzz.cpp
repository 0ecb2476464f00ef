// Fuzz harness of the two drawing readers. The first input byte picks the
// reader: even the DXF reader (ordaline::ReadDxfText, bit 1 its second
// flag, then ParsePictureSize), odd the entity-file reader
// (ordaline::ParseDrawing); the rest is the file. Built and run by
// `scripts/fuzz.sh cad <seconds>` (tests/fuzz/CMakeLists.txt lists its
// sources); seeds live in tests/fuzz/corpus/cad/, each a selector byte and
// a file. An entity-file seed is 0x01 followed by a file that
// SerializeDrawing wrote.
// A crashing input is kept under tests/data/dxf/fuzz/ (.dxf or .yzn, the
// selector byte removed), where the cad tests read it back.
#include "Ordaline/CadModel.h"
#include "Ordaline/DxfReader.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/PictureReader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool entityFile = data[0] & 1;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    DissectCadFile dissect;
    try {
        if (entityFile) {
            ordaline::ParseDrawing(bytes, dissect);
            dissect.ComputeExtents();
            (void)ordaline::SerializeDrawing(dissect);
        } else {
            ordaline::ReadDxfText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                  false, (data[0] & 2) != 0, dissect);
            (void)ordaline::SerializeDrawing(dissect);
            (void)ordaline::ParsePictureSize(bytes);
        }
    } catch (const CadReadError&) {
    }
    return 0;
}
