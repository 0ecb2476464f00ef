// The size of a JPG or BMP picture, read from its header. The picture is
// not decoded here: reading a drawing runs on a worker thread, and the size
// is all the drawing model keeps (the viewer loads the pixels itself).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ordaline {

struct PictureSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The size from the picture's bytes (JPEG or BMP, whatever the file's name
// says). Throws CadReadError when the bytes are neither or are damaged.
PictureSize ParsePictureSize(std::span<const std::uint8_t> bytes);

// Reads the file and parses it. Throws CadReadError.
PictureSize ReadPictureSize(const std::string& path);

}  // namespace ordaline
