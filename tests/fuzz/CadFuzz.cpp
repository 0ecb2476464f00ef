// A libFuzzer harness of the two drawing readers (not part of the build).
// The first input byte picks the reader: even the DXF reader, odd the
// entity-file reader; the rest is the file. Build and run with clang:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
//     -I. -Ilib $(pkg-config --cflags dxflib) tests/fuzz/CadFuzz.cpp \
//     lib/Ordaline/CadModel.cpp lib/Ordaline/DxfReader.cpp \
//     lib/Ordaline/PictureReader.cpp lib/Ordaline/EntityFile.cpp \
//     platform/CodePage.cpp platform/AtomicFile.cpp \
//     $(pkg-config --libs dxflib) -lz -o /tmp/cad_fuzz
//   mkdir -p /tmp/cad_corpus
//   for f in tests/data/dxf/*.dxf tests/data/dxf/*/*.dxf /usr/share/librecad/library/*/*.dxf; do
//     (printf '\0'; cat "$f") > /tmp/cad_corpus/$(basename "$f"); done
//   /tmp/cad_fuzz -max_total_time=300 -max_len=70000 -jobs=4 -workers=4 /tmp/cad_corpus
//
// (run from the repository root; an entity-file seed is 0x01 followed by a
// file that SerializeDrawing wrote).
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
