// Generated DXF files for the drawing benchmarks, and the floor they are
// measured against: a bare tokenizer of the file's groups.
//
// WriteFloorPlanDxf writes a floor plan as a Chinese CAD program exports it
// (AutoCAD 2000 format, GBK texts): rooms on a grid walled by double lines
// with door openings, door leaves and swings, windows, columns filled solid,
// floors hatched with a pattern around a shaft, furniture as bulged
// polylines and block references (nested blocks, arrays), room names as
// TEXT and MTEXT, a dimension per room through its own block, axis lines,
// and a few ellipses and splines, on coloured layers (one of them off).
#pragma once

#include "bench/BenchTiming.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace benchdata {

// What a bare tokenizer met in a DXF, and its processor seconds.
struct DxfTokens {
    double seconds = 0;
    std::size_t groups = 0;   // group code and value pairs
    std::size_t numbers = 0;  // values converted to numbers
    double sum = 0;           // of the numbers, so that none is left unread
};

// The floor of every DXF figure: the file in one sized read, then every
// group code and value line pair met, the code converted and the value too
// where the code says it is a number (std::from_chars); texts are left where
// they lie, nothing is kept. No reader of the file can do less. It runs on
// one thread: its processor seconds are its time, and a reader that runs on
// several threads is set beside it in processor seconds.
inline DxfTokens BareDxfTokenize(const std::filesystem::path& file)
{
    const double start = benchtiming::ProcessorSeconds();
    std::string text;
    {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f)
            throw std::runtime_error("cannot open " + file.string());
        text.resize(static_cast<std::size_t>(std::filesystem::file_size(file)));
        const std::size_t got = std::fread(text.data(), 1, text.size(), f);
        std::fclose(f);
        if (got != text.size())
            throw std::runtime_error("cannot read " + file.string());
    }
    DxfTokens tokens;
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto line = [&](const char*& from, const char*& to) {
        from = p;
        const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        to = newline ? static_cast<const char*>(newline) : end;
        p = newline ? to + 1 : end;
        if (to > from && to[-1] == '\r')
            --to;
        while (from < to && *from == ' ')
            ++from;
    };
    while (p < end) {
        const char *from = nullptr, *to = nullptr;
        line(from, to);
        int code = 0;
        if (std::from_chars(from, to, code).ec != std::errc())
            throw std::runtime_error("not a group code in " + file.string());
        line(from, to);
        ++tokens.groups;
        // Real numbers: coordinates, sizes, angles and extrusion; integer
        // values: flags, counts, colours and weights.
        const bool real = (code >= 10 && code <= 59) || (code >= 110 && code <= 149) ||
                          (code >= 210 && code <= 239) || (code >= 460 && code <= 469) ||
                          (code >= 1010 && code <= 1059);
        const bool integer = (code >= 60 && code <= 99) || (code >= 170 && code <= 179) ||
                             (code >= 270 && code <= 289) || (code >= 370 && code <= 389) ||
                             (code >= 400 && code <= 409) || (code >= 420 && code <= 429) ||
                             (code >= 440 && code <= 459) || (code >= 1060 && code <= 1071);
        if (real) {
            double value = 0;
            std::from_chars(from, to, value);
            tokens.sum += value;
            ++tokens.numbers;
        } else if (integer) {
            long long value = 0;
            std::from_chars(from, to, value);
            tokens.sum += static_cast<double>(value);
            ++tokens.numbers;
        }
        if (code == 0 && to - from == 3 && std::memcmp(from, "EOF", 3) == 0)
            break;
    }
    tokens.seconds = benchtiming::ProcessorSeconds() - start;
    return tokens;
}

// dxflib parsing the file into an adapter that keeps nothing: printed as a
// reference beside the floor (a general reader with iostreams). Seconds.
inline double BareDxfParse(const std::filesystem::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    DL_CreationAdapter nothing;
    DL_Dxf bare;
    if (!bare.in(file.string(), &nothing))
        throw std::runtime_error("dxflib cannot read " + file.string());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What WriteFloorPlanDxf wrote.
struct FloorPlan {
    int entities = 0;                 // top-level entities
    int rooms = 0;
    int blocks = 0;                   // named blocks (furniture)
    int dimensionBlocks = 0;          // one per dimension
    std::map<std::string, int> kinds; // top-level entities by DXF kind
    double width = 0, height = 0;     // millimetres
};

namespace floorplan {

constexpr double kWall = 200;  // wall thickness, mm
constexpr int kBlocks = 50;

struct Room {
    int index = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // axis lines around the room
    double W() const { return x1 - x0; }
    double H() const { return y1 - y0; }
};

// How many of `total` things fall to item k of n, spread evenly.
inline int Share(long long k, long long total, long long n)
{
    return static_cast<int>((k + 1) * total / n - k * total / n);
}

class Writer {
public:
    Writer(const std::filesystem::path& file, int entities) : m_target(entities)
    {
        m_rooms = std::max(1, entities / 40);
        m_cols = std::max(1, static_cast<int>(std::lround(std::sqrt(m_rooms * 2.0))));
        m_rowsOfRooms = (m_rooms + m_cols - 1) / m_cols;
        static const double widths[] = {3600, 4200, 6000, 4800, 3300};
        static const double depths[] = {4500, 6000, 3900, 5100};
        m_xs.push_back(0);
        for (int c = 0; c < m_cols; ++c)
            m_xs.push_back(m_xs.back() + widths[c % 5]);
        m_ys.push_back(0);
        for (int r = 0; r < m_rowsOfRooms; ++r)
            m_ys.push_back(m_ys.back() + depths[r % 4]);
        // A dry pass counts what every room draws besides its cabinet
        // lines; the cabinet lines then make up the number asked for.
        m_dry = true;
        Entities();
        m_fill = std::max(0, m_target - m_plan.entities);
        m_plan = FloorPlan{};
        m_dry = false;
        m_dw.reset(m_dxf.out(file.c_str(), DL_Codes::AC1015));
        if (!m_dw)
            throw std::runtime_error("cannot write " + file.string());
    }

    FloorPlan Write()
    {
        Header();
        Tables();
        Blocks();
        m_dw->sectionEntities();
        Entities();
        m_dw->sectionEnd();
        m_dw->dxfEOF();
        m_dw->close();
        m_plan.rooms = m_rooms;
        m_plan.blocks = kBlocks;
        m_plan.dimensionBlocks = m_rooms;
        m_plan.width = m_xs.back();
        m_plan.height = m_ys.back();
        return m_plan;
    }

private:
    // Layers: UTF-8 name, colour index, line type, off.
    struct Layer {
        const char* name;
        int color;
        const char* lineType;
        bool off;
    };
    static const std::vector<Layer>& Layers()
    {
        static const std::vector<Layer> layers = {
            {"0", 7, "CONTINUOUS", false},       {"墙体", 7, "CONTINUOUS", false},
            {"门窗", 4, "CONTINUOUS", false},    {"文字", 3, "CONTINUOUS", false},
            {"标注", 2, "CONTINUOUS", false},    {"家具", 6, "CONTINUOUS", false},
            {"填充", 8, "CONTINUOUS", false},    {"轴线", 1, "CENTER", false},
            {"柱", 7, "CONTINUOUS", false},      {"设备", 5, "CONTINUOUS", false},
            {"吊柜", 140, "DASHED", false},      {"辅助线", 9, "CONTINUOUS", true},
        };
        return layers;
    }
    static std::string Gbk(const std::string& utf8) { return platform::Utf8ToGbk(utf8); }
    DL_Attributes On(const char* layer, int color = 256, const char* lineType = "BYLAYER") const
    {
        return DL_Attributes(Gbk(layer), color, -1, lineType, 1.0);
    }

    // Counts one top-level entity and writes it unless this is the dry pass.
    void Emit(const char* kind, const std::function<void()>& write)
    {
        ++m_plan.entities;
        ++m_plan.kinds[kind];
        if (!m_dry)
            write();
    }

    Room RoomAt(int k) const
    {
        Room room;
        room.index = k;
        const int c = k % m_cols, r = k / m_cols;
        room.x0 = m_xs[c];
        room.x1 = m_xs[c + 1];
        room.y0 = m_ys[r];
        room.y1 = m_ys[r + 1];
        return room;
    }

    void Header()
    {
        m_dxf.writeHeader(*m_dw);
        m_dw->dxfString(9, "$DWGCODEPAGE");
        m_dw->dxfString(3, "ANSI_936");
        m_dw->dxfString(9, "$INSUNITS");
        m_dw->dxfInt(70, 4);
        m_dw->dxfString(9, "$DIMTXT");
        m_dw->dxfReal(40, 2.5);
        m_dw->dxfString(9, "$DIMSCALE");
        m_dw->dxfReal(40, 100);
        m_dw->dxfString(9, "$EXTMIN");
        m_dw->coord(10, 0, 0);
        m_dw->dxfString(9, "$EXTMAX");
        m_dw->coord(10, m_xs.back(), m_ys.back());
        m_dw->sectionEnd();
    }

    void Tables()
    {
        DL_WriterA& dw = *m_dw;
        dw.sectionTables();
        m_dxf.writeVPort(dw);
        double center[] = {31.75, -6.35, 6.35, -6.35};
        double dashed[] = {12.7, -6.35};
        dw.tableLinetypes(5);
        m_dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
        m_dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
        m_dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
        m_dxf.writeLinetype(dw, DL_LinetypeData("CENTER", "Center ____ _ ____ _", 0, 4, 50.8, center));
        m_dxf.writeLinetype(dw, DL_LinetypeData("DASHED", "Dashed __ __ __", 0, 2, 19.05, dashed));
        dw.tableEnd();
        dw.tableLayers(static_cast<int>(Layers().size()));
        for (const Layer& layer : Layers())
            m_dxf.writeLayer(dw, DL_LayerData(Gbk(layer.name), 0, layer.off),
                             DL_Attributes("", layer.color, 0, layer.lineType, 1.0));
        dw.tableEnd();
        dw.tableStyle(2);
        m_dxf.writeStyle(dw, DL_StyleData("STANDARD", 0, 0, 0.7, 0, 0, 2.5, "txt", "gbcbig"));
        m_dxf.writeStyle(dw, DL_StyleData("HZ", 0, 0, 0.8, 0, 0, 350, "simhei.ttf", ""));
        dw.tableEnd();
        m_dxf.writeView(dw);
        m_dxf.writeUcs(dw);
        dw.tableAppid(1);
        m_dxf.writeAppid(dw, "ACAD");
        dw.tableEnd();
        m_dxf.writeDimStyle(dw, 2.5, 1.25, 0.625, 0.625, 2.5);
        m_dxf.writeBlockRecord(dw);
        for (int b = 0; b < kBlocks; ++b)
            m_dxf.writeBlockRecord(dw, BlockName(b));
        for (int k = 0; k < m_rooms; ++k)
            m_dxf.writeBlockRecord(dw, DimensionBlock(k));
        dw.tableEnd();
        dw.sectionEnd();
    }

    static std::string BlockName(int b)
    {
        static const char* const kinds[] = {"椅子", "餐桌", "床",   "沙发", "马桶",   "洗手盆", "浴缸", "衣柜",
                                            "书桌", "灶台", "冰箱", "钢琴", "植物", "会议桌", "电视柜"};
        return Gbk(std::string(kinds[b % 15]) + "-" + std::to_string(b / 15 + 1));
    }
    static std::string DimensionBlock(int k) { return "*D" + std::to_string(k + 1); }

    void Blocks()
    {
        DL_WriterA& dw = *m_dw;
        dw.sectionBlocks();
        m_dxf.writeBlock(dw, DL_BlockData("*Model_Space", 0, 0, 0, 0));
        m_dxf.writeEndBlock(dw, "*Model_Space");
        m_dxf.writeBlock(dw, DL_BlockData("*Paper_Space", 0, 0, 0, 0));
        m_dxf.writeEndBlock(dw, "*Paper_Space");
        for (int b = 0; b < kBlocks; ++b)
            FurnitureBlock(b);
        for (int k = 0; k < m_rooms; ++k)
            DimensionBlockOf(RoomAt(k));
        dw.sectionEnd();
    }

    // A piece of furniture of 10 to 40 entities within ±size/2; every fifth
    // one holds references to the one before (a table with its chairs),
    // every tenth also an array of the one before that.
    void FurnitureBlock(int b)
    {
        DL_WriterA& dw = *m_dw;
        const std::string name = BlockName(b);
        m_dxf.writeBlock(dw, DL_BlockData(name, 0, 0, 0, 0));
        const int count = 10 + (b * 7) % 31;
        const double s = 400 + (b % 6) * 150, h = s / 2;
        int written = 0;
        if (b % 5 == 4) {
            const DL_Attributes a("0", 256, -1, "BYLAYER", 1.0);
            m_dxf.writeInsert(dw, DL_InsertData(BlockName(b - 1), -h, 0, 0, 0.6, 0.6, 1, 90, 1, 1, 0, 0), a);
            m_dxf.writeInsert(dw, DL_InsertData(BlockName(b - 1), h, 0, 0, 0.6, 0.6, 1, 270, 1, 1, 0, 0), a);
            written += 2;
            if (b % 10 == 9) {
                m_dxf.writeInsert(dw, DL_InsertData(BlockName(b - 2), -h, h, 0, 0.3, 0.3, 1, 0, 2, 2, s * 0.4, s * 0.4),
                                  a);
                ++written;
            }
        }
        // The outline: a rectangle with rounded corners.
        {
            const DL_Attributes a("0", 0, -1, "BYBLOCK", 1.0);
            const double r = s * 0.1, t = std::tan(M_PI / 8);
            m_dxf.writePolyline(dw, DL_PolylineData(8, 0, 0, 1), a);
            const double pts[8][3] = {{-h + r, -h, 0}, {h - r, -h, t}, {h, -h + r, 0}, {h, h - r, t},
                                      {h - r, h, 0},   {-h + r, h, t}, {-h, h - r, 0}, {-h, -h + r, t}};
            for (const auto& p : pts)
                m_dxf.writeVertex(dw, DL_VertexData(p[0], p[1], 0, p[2]));
            m_dxf.writePolylineEnd(dw);
            ++written;
        }
        for (int i = 0; written < count; ++i, ++written) {
            DL_Attributes a = (i % 4 == 0)   ? DL_Attributes("0", 0, -1, "BYBLOCK", 1.0)
                              : (i % 4 == 1) ? DL_Attributes("0", 256, -1, "BYLAYER", 1.0)
                              : (i % 4 == 2) ? DL_Attributes(Gbk("家具"), 256, -1, "BYLAYER", 1.0)
                                             : DL_Attributes("0", 1 + (b + i) % 7, -1, "BYLAYER", 1.0);
            const double f = static_cast<double>(i % 9) / 9.0 - 0.45;
            const double g = static_cast<double>((i * 5) % 7) / 7.0 - 0.45;
            switch (i % 7) {
            case 0: case 1: case 4:
                m_dxf.writeLine(dw, DL_LineData(f * s, -h * 0.8, 0, f * s, g * s, 0), a);
                break;
            case 2:
                m_dxf.writeArc(dw, DL_ArcData(f * s * 0.5, g * s * 0.5, 0, s * 0.15, 15.0 * i, 15.0 * i + 180), a);
                break;
            case 3:
                m_dxf.writeCircle(dw, DL_CircleData(f * s * 0.6, g * s * 0.6, 0, s * 0.06 + 10), a);
                break;
            case 5:
                m_dxf.writePolyline(dw, DL_PolylineData(3, 0, 0, 0), a);
                m_dxf.writeVertex(dw, DL_VertexData(-h * 0.7, g * s, 0, 0.4));
                m_dxf.writeVertex(dw, DL_VertexData(0, g * s + s * 0.1, 0, -0.4));
                m_dxf.writeVertex(dw, DL_VertexData(h * 0.7, g * s, 0, 0));
                m_dxf.writePolylineEnd(dw);
                break;
            default:
                if (b % 7 == 0 && i == 6)
                    m_dxf.writeText(dw,
                                    DL_TextData(0, 0, 0, 0, 0, 0, s * 0.12, 0.7, 0, 1, 2,
                                                Gbk(std::string("型号") + std::to_string(b)), "STANDARD", 0),
                                    a);
                else
                    m_dxf.writeLine(dw, DL_LineData(-h * 0.9, f * s, 0, h * 0.9, f * s, 0), a);
                break;
            }
        }
        m_dxf.writeEndBlock(dw, name);
    }

    double DimensionY(const Room& room) const { return room.y1 - kWall - 700; }

    // The drawn parts of a room's width dimension: extension lines, the
    // dimension line, oblique ticks and the measurement.
    void DimensionBlockOf(const Room& room)
    {
        DL_WriterA& dw = *m_dw;
        const std::string name = DimensionBlock(room.index);
        m_dxf.writeBlock(dw, DL_BlockData(name, 1, 0, 0, 0));
        const DL_Attributes a("0", 0, -1, "BYBLOCK", 1.0);
        const double y = DimensionY(room), xa = room.x0 + kWall / 2, xb = room.x1 - kWall / 2;
        m_dxf.writeLine(dw, DL_LineData(xa, y - 300, 0, xa, y + 100, 0), a);
        m_dxf.writeLine(dw, DL_LineData(xb, y - 300, 0, xb, y + 100, 0), a);
        m_dxf.writeLine(dw, DL_LineData(xa - 100, y, 0, xb + 100, y, 0), a);
        m_dxf.writeLine(dw, DL_LineData(xa - 70, y - 70, 0, xa + 70, y + 70, 0), a);
        m_dxf.writeLine(dw, DL_LineData(xb - 70, y - 70, 0, xb + 70, y + 70, 0), a);
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", xb - xa);
        m_dxf.writeMText(dw, DL_MTextData((xa + xb) / 2, y + 80, 0, 1, 0, 0, 250, 0, 8, 1, 1, 1.0, text, "STANDARD", 0),
                         a);
        m_dxf.writeEndBlock(dw, name);
    }

    void Line(const char* layer, double x1, double y1, double x2, double y2, int color = 256,
              const char* lineType = "BYLAYER")
    {
        Emit("LINE", [&] { m_dxf.writeLine(*m_dw, DL_LineData(x1, y1, 0, x2, y2, 0), On(layer, color, lineType)); });
    }
    void Circle(const char* layer, double x, double y, double r, int color = 256)
    {
        Emit("CIRCLE", [&] { m_dxf.writeCircle(*m_dw, DL_CircleData(x, y, 0, r), On(layer, color)); });
    }
    void Arc(const char* layer, double x, double y, double r, double a1, double a2)
    {
        Emit("ARC", [&] { m_dxf.writeArc(*m_dw, DL_ArcData(x, y, 0, r, a1, a2), On(layer)); });
    }
    // A bulged polyline: x, y, bulge per vertex.
    void Polyline(const char* layer, const std::vector<std::array<double, 3>>& points, bool closed, int color = 256)
    {
        Emit("LWPOLYLINE", [&] {
            m_dxf.writePolyline(*m_dw, DL_PolylineData(static_cast<int>(points.size()), 0, 0, closed ? 1 : 0),
                                On(layer, color));
            for (const auto& p : points)
                m_dxf.writeVertex(*m_dw, DL_VertexData(p[0], p[1], 0, p[2]));
            m_dxf.writePolylineEnd(*m_dw);
        });
    }
    // A hatch loop's edge: a line from (a, b) to (c, d), or an arc about
    // (a, b) of radius c from angle d to e (counter-clockwise). dxflib's edge
    // constructors leave the switches of the other edge kinds unset, so its
    // edges are made only to be written, never copied: a copy of an unset
    // bool is undefined (and the sanitizers stop at it).
    struct Edge {
        bool arc = false;
        double a = 0, b = 0, c = 0, d = 0, e = 0;
    };
    static Edge ArcEdge(double cx, double cy, double radius, double angle1, double angle2)
    {
        return {true, cx, cy, radius, angle1, angle2};
    }
    static std::vector<Edge> Rectangle(double x0, double y0, double x1, double y1)
    {
        return {{false, x0, y0, x1, y0}, {false, x1, y0, x1, y1}, {false, x1, y1, x0, y1}, {false, x0, y1, x0, y0}};
    }
    void Hatch(const char* layer, bool solid, const char* pattern, double scale,
               const std::vector<std::vector<Edge>>& loops, int color = 256)
    {
        Emit("HATCH", [&] {
            const DL_HatchData data(static_cast<int>(loops.size()), solid, scale, 0, pattern);
            const DL_Attributes a = On(layer, color);
            m_dxf.writeHatch1(*m_dw, data, a);
            for (const auto& loop : loops) {
                const DL_HatchLoopData l(static_cast<int>(loop.size()));
                m_dxf.writeHatchLoop1(*m_dw, l);
                for (const Edge& edge : loop) {
                    if (edge.arc)
                        m_dxf.writeHatchEdge(*m_dw, DL_HatchEdgeData(edge.a, edge.b, edge.c, edge.d, edge.e, true));
                    else
                        m_dxf.writeHatchEdge(*m_dw, DL_HatchEdgeData(edge.a, edge.b, edge.c, edge.d));
                }
                m_dxf.writeHatchLoop2(*m_dw, l);
            }
            m_dxf.writeHatch2(*m_dw, data, a);
        });
    }

    void Entities()
    {
        // Axis lines through the whole plan, with their bubbles.
        const double w = m_xs.back(), h = m_ys.back();
        for (double x : m_xs) {
            Line("轴线", x, -3000, x, h + 3000, 256, "BYLAYER");
            Circle("轴线", x, -3400, 400);
        }
        for (double y : m_ys) {
            Line("轴线", -3000, y, w + 3000, y, 256, "BYLAYER");
            Circle("轴线", -3400, y, 400);
        }
        const int texts = m_rooms, inserts = std::max(1, m_target / 100);
        int insertNo = 0;
        for (int k = 0; k < m_rooms; ++k) {
            const Room room = RoomAt(k);
            Walls(room);
            Furniture(room);
            RoomName(room, Share(k, texts, m_rooms));
            for (int i = 0; i < Share(k, inserts, m_rooms); ++i)
                Insert(room, insertNo++);
            Dimension(room);
            Cabinets(room, m_dry ? 0 : Share(k, m_fill, m_rooms));
        }
    }

    void Walls(const Room& room)
    {
        const double t = kWall / 2;
        const int c = room.index % m_cols, r = room.index / m_cols;
        // Bottom wall with a door opening, its jambs, leaf and swing.
        const double d0 = room.x0 + std::min(600.0, room.W() * 0.15), d1 = d0 + 900;
        for (double y : {room.y0 - t, room.y0 + t}) {
            Line("墙体", room.x0, y, d0, y);
            Line("墙体", d1, y, room.x1, y);
        }
        Line("墙体", d0, room.y0 - t, d0, room.y0 + t);
        Line("墙体", d1, room.y0 - t, d1, room.y0 + t);
        Line("门窗", d0, room.y0 + t, d0, room.y0 + t + 900);
        Arc("门窗", d0, room.y0 + t, 900, 0, 90);
        // Left wall with a window: jambs and two panes.
        const double wm = (room.y0 + room.y1) / 2, w0 = wm - 750, w1 = wm + 750;
        for (double x : {room.x0 - t, room.x0 + t}) {
            Line("墙体", x, room.y0, x, w0);
            Line("墙体", x, w1, x, room.y1);
        }
        Line("墙体", room.x0 - t, w0, room.x0 + t, w0);
        Line("墙体", room.x0 - t, w1, room.x0 + t, w1);
        Line("门窗", room.x0 - 33, w0, room.x0 - 33, w1);
        Line("门窗", room.x0 + 33, w0, room.x0 + 33, w1);
        // The outer walls on the top and right of the plan.
        if (r == m_rowsOfRooms - 1 || room.index + m_cols >= m_rooms)
            for (double y : {room.y1 - t, room.y1 + t})
                Line("墙体", room.x0, y, room.x1, y);
        if (c == m_cols - 1 || room.index == m_rooms - 1)
            for (double x : {room.x1 - t, room.x1 + t})
                Line("墙体", x, room.y0, x, room.y1);
        // A column at every other corner, filled solid.
        if (room.index % 2 == 0)
            Hatch("柱", true, "SOLID", 1, {Rectangle(room.x0 - 200, room.y0 - 200, room.x0 + 200, room.y0 + 200)});
        // Every fifth floor tiled, around a round shaft.
        if (room.index % 5 == 0) {
            const double cx = room.x1 - 900, cy = room.y0 + 900;
            Hatch("填充", false, "NET", 300,
                  {Rectangle(room.x0 + t, room.y0 + t, room.x1 - t, room.y1 - t),
                   {ArcEdge(cx, cy, 350, 0, M_PI), ArcEdge(cx, cy, 350, M_PI, 2 * M_PI)}});
        }
    }

    void Furniture(const Room& room)
    {
        const double cx = (room.x0 + room.x1) / 2, cy = (room.y0 + room.y1) / 2;
        const double bq = std::tan(M_PI / 8);  // a quarter circle
        // A table with rounded corners.
        const double tx = room.x0 + room.W() * 0.65, ty = room.y0 + room.H() * 0.6, a = 600, b = 400, r = 80;
        Polyline("家具",
                 {{tx - a + r, ty - b, 0}, {tx + a - r, ty - b, bq}, {tx + a, ty - b + r, 0}, {tx + a, ty + b - r, bq},
                  {tx + a - r, ty + b, 0}, {tx - a + r, ty + b, bq}, {tx - a, ty + b - r, 0}, {tx - a, ty - b + r, bq}},
                 true);
        // A counter along the top wall with a rounded end.
        const double top = room.y1 - kWall / 2;
        Polyline("家具",
                 {{room.x0 + 300, top, 0}, {room.x0 + 300, top - 600, 0}, {room.x0 + 1800, top - 600, 1},
                  {room.x0 + 1800, top, 0}},
                 false);
        // A round rug: two half circles.
        Polyline("家具", {{cx - 500, cy - 900, 1}, {cx + 500, cy - 900, 1}}, true, room.index % 3 == 0 ? 30 : 256);
        // A floor drain or a ceiling light.
        Circle("设备", room.x1 - 400, room.y1 - 400, 75, room.index % 4 == 0 ? 1 : 256);
        if (room.index % 25 == 7)
            Emit("ELLIPSE", [&] {
                m_dxf.writeEllipse(*m_dw, DL_EllipseData(cx, room.y0 + 800, 0, 800, 0, 0, 0.45, 0, 2 * M_PI),
                                   On("家具"));
            });
        if (room.index % 50 == 11)
            Emit("SPLINE", [&] {
                // A planter's curved edge: a clamped cubic through the room.
                const int n = 7;
                m_dxf.writeSpline(*m_dw, DL_SplineData(3, n + 4, n, 0, 8), On("家具", 94));
                for (int i = 0; i < n + 4; ++i)
                    m_dxf.writeKnot(*m_dw, DL_KnotData(std::clamp(i - 3, 0, n - 3)));
                for (int i = 0; i < n; ++i)
                    m_dxf.writeControlPoint(*m_dw, DL_ControlPointData(room.x0 + 300 + i * (room.W() - 600) / (n - 1),
                                                                       room.y0 + 1500 + (i % 2) * 700, 0, 1));
            });
    }

    void RoomName(const Room& room, int count)
    {
        static const char* const names[] = {"主卧", "次卧", "客厅", "餐厅",   "厨房",   "卫生间", "书房", "阳台",
                                            "储藏室", "办公室", "会议室", "走廊", "设备间", "楼梯间", "前室", "茶水间"};
        const double cx = (room.x0 + room.x1) / 2, cy = (room.y0 + room.y1) / 2;
        for (int i = 0; i < count; ++i) {
            const std::string name = std::string(names[(room.index * 7 + i) % 16]) + " " +
                                     std::to_string(room.index / m_cols + 1) + std::to_string(100 + room.index % 100);
            if (room.index % 5 < 3) {
                const double angle = room.W() < 4000 ? M_PI / 2 : 0;
                Emit("TEXT", [&] {
                    m_dxf.writeText(*m_dw, DL_TextData(cx, cy, 0, cx, cy, 0, 350, 0.8, 0, 1, 2, Gbk(name), "HZ", angle),
                                    On("文字"));
                });
            } else {
                char area[64];
                std::snprintf(area, sizeof area, "\\P%.2f m\\U+00B2", room.W() * room.H() / 1e6);
                const std::string text = "{\\fSimHei|b1|i0|c134;" + name + "}" + area;
                Emit("MTEXT", [&] {
                    m_dxf.writeMText(*m_dw,
                                     DL_MTextData(cx, cy, 0, 1, 0, 0, 300, 2400, 5, 1, 1, 1.0, Gbk(text), "HZ", 0),
                                     On("文字"));
                });
            }
        }
    }

    void Insert(const Room& room, int n)
    {
        const int b = (n * 7) % kBlocks;
        const double x = room.x0 + room.W() * 0.3, y = room.y0 + room.H() * 0.35;
        const double angle = 90.0 * (n % 4);
        const double sx = n % 13 == 5 ? -1 : (n % 7 == 3 ? 1.2 : 1);
        const bool array = n % 10 == 0;
        Emit("INSERT", [&] {
            m_dxf.writeInsert(*m_dw,
                              DL_InsertData(BlockName(b), x, y, 0, sx, std::fabs(sx), 1, angle, array ? 3 : 1,
                                            array ? 2 : 1, array ? 900 : 0, array ? 1000 : 0),
                              On(n % 6 == 0 ? "0" : "家具", n % 9 == 0 ? 0 : 256));
        });
    }

    void Dimension(const Room& room)
    {
        const double y = DimensionY(room), xa = room.x0 + kWall / 2, xb = room.x1 - kWall / 2;
        Emit("DIMENSION", [&] {
            DL_WriterA& dw = *m_dw;
            dw.entity("DIMENSION");
            dw.subClass("AcDbEntity");
            dw.entityAttributes(On("标注"));
            dw.subClass("AcDbDimension");
            dw.dxfString(2, DimensionBlock(room.index));
            dw.coord(10, xb, y);
            dw.coord(11, (xa + xb) / 2, y + 205);
            dw.dxfInt(70, 32);
            dw.dxfInt(71, 5);
            dw.dxfString(1, "");
            dw.dxfString(3, "STANDARD");
            dw.subClass("AcDbAlignedDimension");
            dw.coord(13, xa, y - 300);
            dw.coord(14, xb, y - 300);
            dw.dxfReal(50, 0);
            dw.subClass("AcDbRotatedDimension");
        });
    }

    // Cabinet fronts and tile joints: short lines along the top and right
    // walls, on the hidden helper layer in every tenth room.
    void Cabinets(const Room& room, int count)
    {
        const char* layer = room.index % 10 == 9 ? "辅助线" : (room.index % 10 == 3 ? "吊柜" : "家具");
        const double top = room.y1 - kWall / 2 - 120, right = room.x1 - kWall / 2 - 120;
        for (int i = 0; i < count; ++i) {
            const double step = 150.0 * (i / 2);
            if (i % 2 == 0)
                Line(layer, room.x0 + 2000, top - step, room.x0 + 2000 + std::min(2400.0, room.W() - 2400), top - step);
            else
                Line(layer, right - step, room.y0 + 1400, right - step, room.y0 + 1400 + room.H() * 0.3);
        }
    }

    int m_target = 0;
    int m_rooms = 0, m_cols = 0, m_rowsOfRooms = 0;
    int m_fill = 0;
    bool m_dry = false;
    std::vector<double> m_xs, m_ys;
    DL_Dxf m_dxf;
    std::unique_ptr<DL_WriterA> m_dw;
    FloorPlan m_plan;
};

}  // namespace floorplan

// Writes the floor plan of about `entities` top-level entities (one room per
// 40 entities, a TEXT or MTEXT name in each, a block reference per 100
// entities) into `file`.
inline FloorPlan WriteFloorPlanDxf(const std::filesystem::path& file, int entities)
{
    floorplan::Writer writer(file, entities);
    return writer.Write();
}

// The floor plan of `entities` entities, written once into
// "bench-data/<tag>-<entities>/plan.dxf" beside the program folder and
// reused by later runs; a new plan is summed up on stdout.
inline std::filesystem::path EnsureFloorPlanDxf(const std::string& tag, int entities)
{
    namespace fs = std::filesystem;
    const fs::path data = benchtiming::DataFolder(platform::ProgramFolder()) / (tag + "-" + std::to_string(entities));
    const fs::path file = data / "plan.dxf";
    if (fs::exists(data / "complete"))
        return file;
    fs::remove_all(data);
    fs::create_directories(data);
    const auto start = std::chrono::steady_clock::now();
    const FloorPlan plan = WriteFloorPlanDxf(file, entities);
    std::printf("generated %d entities in %d rooms (%.0f × %.0f m), %d blocks and %d dimension blocks in %.1f s "
                "into %s\n",
                plan.entities, plan.rooms, plan.width / 1000, plan.height / 1000, plan.blocks, plan.dimensionBlocks,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                file.string().c_str());
    for (const auto& [kind, count] : plan.kinds)
        std::printf("  %-11s %7d\n", kind.c_str(), count);
    std::ofstream(data / "complete") << "ok\n";
    return file;
}

}  // namespace benchdata
