// The floor of reading a drawing's entity file (its layout in
// Ordaline/EntityFile.h): the least any reader of the file must do.
#pragma once

#include "bench/BenchTiming.h"
#include "platform/HugePages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <new>

namespace benchdata {

// What the bare read met, and its seconds.
struct EntityFileFloor {
    double seconds = 0;
    std::size_t entities = 0;  // top-level entities
    std::size_t blockEntities = 0;
};

// The file mapped, its checksum checked, then every entity's kind and
// length read and its body copied into one block of memory with a record
// of where it lies: the bytes checked once and the drawing's data
// held in memory once, without an object per entity, without a text
// converted and without the layers and hidden marks after the entities
// (a few hundred bytes). The block and the records are fresh memory in huge
// pages where the system gives them, as few page faults as any reader can
// take. Runs on one thread.
inline EntityFileFloor BareEntityFileRead(const std::filesystem::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    // The bytes mapped as they lie in the page cache, in one call: no
    // reader can see them for less.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + file.string());
    const std::size_t size = static_cast<std::size_t>(std::filesystem::file_size(file));
    void* mapped = size < 40 ? MAP_FAILED : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        throw std::runtime_error("cannot read " + file.string());
    const std::unique_ptr<void, std::function<void(void*)>> unmap(mapped, [size](void* p) { ::munmap(p, size); });
    const auto* const bytes = static_cast<const std::uint8_t*>(mapped);
    std::uint32_t stored = 0;
    std::memcpy(&stored, bytes + size - 4, 4);
    if (static_cast<std::uint32_t>(::crc32_z(::crc32_z(0, nullptr, 0), bytes, size - 4)) != stored)
        throw std::runtime_error("the entity file's checksum is not its bytes'");

    struct Record {
        std::int32_t kind;
        std::uint32_t length;
        std::size_t at;
    };
    // An entity takes at least its kind, its length and the common members.
    const std::size_t mostRecords = size / 64 + 1;
    const auto huge = [](std::size_t bytes) {
        void* memory = platform::MapHuge(bytes);
        if (!memory)
            throw std::bad_alloc();
        return std::unique_ptr<void, std::function<void(void*)>>(memory, [bytes](void* p) { platform::UnmapHuge(p, bytes); });
    };
    const auto recordMemory = huge(mostRecords * sizeof(Record));
    const auto bodyMemory = huge(size);
    auto* const records = static_cast<Record*>(recordMemory.get());
    auto* const bodies = static_cast<std::uint8_t*>(bodyMemory.get());
    std::size_t recordCount = 0, bodyBytes = 0;
    std::size_t pos = 4;
    const auto need = [&](std::size_t n) {
        if (n > size - 4 - pos)
            throw std::runtime_error("the entity file is cut short");
    };
    const auto int32 = [&] {
        need(4);
        std::int32_t v;
        std::memcpy(&v, bytes + pos, 4);
        pos += 4;
        return v;
    };
    const auto entities = [&] {
        const std::int32_t n = int32();
        if (n < 0)
            throw std::runtime_error("a negative count in the entity file");
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t kind = int32();
            const std::int32_t length = int32();
            if (length < 0)
                throw std::runtime_error("a negative length in the entity file");
            need(static_cast<std::size_t>(length));
            if (recordCount == mostRecords)
                throw std::runtime_error("an entity shorter than its common members");
            records[recordCount++] = {kind, static_cast<std::uint32_t>(length), bodyBytes};
            std::memcpy(bodies + bodyBytes, bytes + pos, static_cast<std::size_t>(length));
            bodyBytes += static_cast<std::size_t>(length);
            pos += static_cast<std::size_t>(length);
        }
        return static_cast<std::size_t>(n);
    };
    int32();  // version
    int32();  // flags
    need(16);
    pos += 16;  // dimension text height, next id
    const std::int32_t drawingRecords = int32();
    need(static_cast<std::size_t>(drawingRecords) * 16);
    pos += static_cast<std::size_t>(drawingRecords) * 16;
    EntityFileFloor floor;
    const std::int32_t blocks = int32();
    for (std::int32_t b = 0; b < blocks; ++b) {
        const std::int32_t name = int32();
        need(static_cast<std::size_t>(name));
        pos += static_cast<std::size_t>(name);
        int32();
        int32();
        floor.blockEntities += entities();
    }
    floor.entities = entities();
    floor.seconds = benchtiming::Seconds(start);
    if (recordCount != floor.entities + floor.blockEntities || bodyBytes > size)
        throw std::runtime_error("the bare read lost entities");
    return floor;
}

// The floor of writing a file of `bytes`: written in one go to a scratch
// file beside `file`, to the disk (fsync) and renamed over it, as the
// program writes its entity files; processor seconds.
inline double BareFileWrite(const std::filesystem::path& file, const std::string& bytes)
{
    const double start = benchtiming::ProcessorSeconds();
    const std::filesystem::path scratch = file.string() + ".floor";
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + scratch.string());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (written != bytes.size() || !synced)
        throw std::runtime_error("cannot write " + scratch.string());
    std::filesystem::rename(scratch, file);
    return benchtiming::ProcessorSeconds() - start;
}

}  // namespace benchdata
