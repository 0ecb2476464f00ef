#include "Ordaline/DxfReader.h"

#include "Ordaline/EntityFile.h"
#include "platform/CodePage.h"
#include "platform/SideBySide.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <istream>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <iconv.h>

namespace ordaline {
namespace {

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at s[pos], or -1.
long Hex4(std::string_view s, size_t pos) {
    if (pos + 4 > s.size()) return -1;
    long v = 0;
    for (size_t i = 0; i < 4; ++i) {
        const int h = HexValue(s[pos + i]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// Tries an escape at s[pos] ('\\' there): \U+XXXX (with a following low
// surrogate escape) or \M+nXXXX. Appends the character and returns the
// length consumed, or 0 when it is no such escape.
size_t TryUnicodeEscape(std::string_view s, size_t pos, std::string& out) {
    if (pos + 2 >= s.size() || s[pos + 2] != '+') return 0;
    const char kind = s[pos + 1];
    if (kind == 'U' || kind == 'u') {
        const long v = Hex4(s, pos + 3);
        if (v < 0) return 0;
        if (v >= 0xD800 && v <= 0xDBFF && pos + 13 <= s.size() && s[pos + 7] == '\\' &&
            (s[pos + 8] == 'U' || s[pos + 8] == 'u') && s[pos + 9] == '+') {
            const long lo = Hex4(s, pos + 10);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(v) - 0xD800) << 10) +
                                    (static_cast<char32_t>(lo) - 0xDC00));
                return 14;
            }
        }
        AppendUtf8(out, static_cast<char32_t>(v));
        return 7;
    }
    if (kind == 'M' || kind == 'm') {
        if (pos + 8 > s.size()) return 0;
        const char page = s[pos + 3];
        const long v = Hex4(s, pos + 4);
        if (v < 0 || page < '1' || page > '5') return 0;
        static const char* const kPages[] = {"CP932", "CP950", "CP949", "JOHAB", "CP936"};
        const char bytes[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
        out += ConvertToUtf8Lossy(std::string_view(bytes, v > 0xFF ? 2 : 1).substr(v > 0xFF ? 0 : 1),
                                  kPages[page - '1']);
        return 8;
    }
    return 0;
}

}  // namespace

namespace {

std::string KeepAscii(std::string_view bytes) {
    // A code set the C library lacks: keep what is ASCII.
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) out += static_cast<char>(c);
        else AppendUtf8(out, 0xFFFD);
    }
    return out;
}

std::string ConvertWith(iconv_t cd, std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2 + 8);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[1024];
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: one byte that cannot be read.
            AppendUtf8(out, 0xFFFD);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace

std::string ConvertToUtf8Lossy(std::string_view bytes, const char* codeSet) {
    iconv_t cd = iconv_open("UTF-8", codeSet);
    if (cd == reinterpret_cast<iconv_t>(-1)) return KeepAscii(bytes);
    std::string out = ConvertWith(cd, bytes);
    iconv_close(cd);
    return out;
}

void DxfTextDecoder::SetVersion(std::string_view acadver) {
    // AC1021 is AutoCAD 2007; later versions only raise the number.
    m_bUtf8Version = acadver.size() == 6 && acadver.substr(0, 2) == "AC" && acadver.substr(2) >= "1021";
    if (m_bUtf8Version) m_mode = Mode::Utf8;
}

void DxfTextDecoder::SetCodePage(std::string_view page) {
    if (m_bUtf8Version) return;
    std::string p(page);
    std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (p == "ANSI_936" || p == "GBK" || p == "GB2312") {
        m_mode = Mode::Gbk;
    } else if (p.rfind("ANSI_", 0) == 0 && p.size() > 5) {
        const std::string number = p.substr(5);
        if (number == "950") m_strIconvName = "CP950";
        else if (number == "932") m_strIconvName = "CP932";
        else if (number == "949") m_strIconvName = "CP949";
        else m_strIconvName = "CP" + number;
        m_mode = Mode::Iconv;
        iconv_t cd = iconv_open("UTF-8", m_strIconvName.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) m_iconv.reset();
        else m_iconv = std::shared_ptr<void>(cd, [](void* p) { iconv_close(static_cast<iconv_t>(p)); });
    } else if (p == "UTF-8" || p == "UTF8") {
        m_mode = Mode::Utf8;
    } else {
        m_mode = Mode::Guess;
    }
}

std::string DxfTextDecoder::Decode(std::string_view raw) const {
    std::string text;
    if (IsAscii(raw)) {
        text.assign(raw);
    } else {
        switch (m_mode) {
        case Mode::Utf8:
            text = platform::IsValidUtf8(raw) ? std::string(raw) : ConvertToUtf8Lossy(raw, "UTF-8");
            break;
        case Mode::Iconv:
            text = m_iconv ? ConvertWith(static_cast<iconv_t>(m_iconv.get()), raw) : KeepAscii(raw);
            break;
        case Mode::Guess:
            // No code page given: UTF-8 when the bytes are, else the Chinese
            // code page most of our files come in.
            if (platform::IsValidUtf8(raw)) {
                text.assign(raw);
                break;
            }
            [[fallthrough]];
        case Mode::Gbk:
            try {
                text = platform::GbkToUtf8(raw);
            } catch (const platform::CodePageError&) {
                text = ConvertToUtf8Lossy(raw, "CP936");
            }
            break;
        }
    }
    if (text.find('\\') == std::string::npos) return text;
    return DecodeUnicodeEscapes(text);
}

std::string DecodeUnicodeEscapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '\\') {
            const size_t n = TryUnicodeEscape(s, i, out);
            if (n) {
                i += n;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

std::string ResolveTextCodes(std::string_view s) {
    if (s.find("%%") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
            if (c == 'd') { out += "\u00B0"; i += 3; continue; }
            if (c == 'p') { out += "\u00B1"; i += 3; continue; }
            if (c == 'c') { out += "\u00D8"; i += 3; continue; }
            if (c == '%') { out += '%'; i += 3; continue; }
            if (c == 'u' || c == 'o' || c == 'k') { i += 3; continue; }
            if (i + 4 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 2])) &&
                std::isdigit(static_cast<unsigned char>(s[i + 3])) &&
                std::isdigit(static_cast<unsigned char>(s[i + 4]))) {
                const int code = (s[i + 2] - '0') * 100 + (s[i + 3] - '0') * 10 + (s[i + 4] - '0');
                if (code > 0) AppendUtf8(out, static_cast<char32_t>(code));
                i += 5;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

std::string StripMTextFormatting(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto skipPast = [&](size_t from, char end) {
        const size_t p = s.find(end, from);
        return p == std::string_view::npos ? s.size() : p + 1;
    };
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c == '^' && i + 1 < s.size()) {
            const char n = s[i + 1];
            if (n == 'I') { out += '\t'; i += 2; continue; }
            if (n == 'J' || n == 'M') { out += '\n'; i += 2; continue; }
            if (n == ' ') { out += '^'; i += 2; continue; }
        }
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            ++i;
            continue;
        }
        const char code = s[i + 1];
        switch (code) {
        case 'P': case 'N': case 'X':
            out += '\n';
            i += 2;
            break;
        case '~':
            out += ' ';
            i += 2;
            break;
        case '\\': case '{': case '}':
            out += code;
            i += 2;
            break;
        case 'U': case 'u': case 'M': case 'm': {
            const size_t n = TryUnicodeEscape(s, i, out);
            if (n) {
                i += n;
            } else {
                out += s.substr(i, 2);
                i += 2;
            }
            break;
        }
        case 'f': case 'F': case 'H': case 'h': case 'W': case 'w': case 'Q': case 'q':
        case 'T': case 't': case 'A': case 'a': case 'C': case 'c': case 'p':
            i = skipPast(i + 2, ';');
            break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
            i += 2;
            break;
        case 'S': {
            const size_t end = s.find(';', i + 2);
            const std::string_view body = s.substr(i + 2, end == std::string_view::npos ? std::string_view::npos : end - i - 2);
            for (size_t k = 0; k < body.size(); ++k) {
                const char b = body[k];
                if (b == '\\' && k + 1 < body.size()) out += body[++k];
                else if (b == '^' || b == '#' || b == '/') out += '/';
                else out += b;
            }
            i = end == std::string_view::npos ? s.size() : end + 1;
            break;
        }
        default:
            out += c;
            ++i;
            break;
        }
    }
    return ResolveTextCodes(out);
}

namespace {

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IStartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }
CadPoint Pt(double x, double y) { return CadPoint{Finite(x), Finite(y)}; }

class CadDxfAdapter : public DL_CreationAdapter {
public:
    CadDxfAdapter(DL_Dxf& dxf, DissectCadFile& out, bool skipHatch, bool paperSpace)
        : m_dxf(dxf), m_out(out), m_bSkipHatch(skipHatch), m_bPaperSpace(paperSpace) {}

    bool m_bPaperFound = false;
    int m_iEntitiesSeen = 0;
    bool m_bSectionSeen = false;
    // The first block whose definition ran into the end of its section, or
    // of the file, without its ENDBLK.
    std::string m_strUnendedBlock;
    bool m_bUnendedBlock = false;
    bool BlockLeftOpen() const { return m_bUnendedBlock || m_bInBlock; }
    const std::string& OpenBlockName() const { return m_bUnendedBlock ? m_strUnendedBlock : m_strBlockName; }

    // dxflib calls this after every object, not only at a section's end.
    void endSection() override { m_bSectionSeen = true; }

    // What the handlers below take from dxflib's own reading state besides
    // the data handed to them, for an entity the feed reads itself and
    // dxflib never sees: the values it read. Null for one dxflib read.
    struct OwnValues {
        double angle = 0;      // 50, in degrees as the file gives it
        double oblique = 0;    // 51
        std::string blockName; // 2
    };
    void TakeOwnValues(const OwnValues* own) { m_pOwn = own; }

    // The feed has handed on a section's end (or the file's): every entity
    // after a block left open there would go into the block, and the
    // drawing would come out empty or short without a sign.
    void SectionEnded() {
        if (m_bInBlock && !m_bUnendedBlock) {
            m_bUnendedBlock = true;
            m_strUnendedBlock = m_strBlockName;
        }
    }

    void setVariableString(const std::string& key, const std::string& value, int) override {
        m_bSectionSeen = true;
        if (key == "$ACADVER" || key == "$DWGCODEPAGE") {
            m_textSettings.emplace_back(key, value);
            TakeTextSetting(key, value);
        }
    }
    // Decodes texts as `other` does by now: its settings taken again in
    // their order (a decoder's converter is not shared between threads).
    void TakeTextSettings(const CadDxfAdapter& other) {
        for (const auto& [key, value] : other.m_textSettings) TakeTextSetting(key, value);
    }
    bool InBlock() const { return m_bInBlock; }
    // The last entity handed on is complete (what the next one's start
    // or the end of the file does otherwise).
    void EndEntities() { ResetCurrent(); }
    void setVariableDouble(const std::string& key, double value, int) override {
        if (key == "$DIMTXT") m_dimTxt = Finite(value);
        else if (key == "$DIMSCALE") m_dimScale = Finite(value);
    }
    void Finish() {
        ResetCurrent();
        m_out.dbDimTextHeight = m_dimTxt * (m_dimScale > 0 ? m_dimScale : 1.0);
    }

    // A LAYER table entry. dxflib hands the entry's groups on as the current
    // attributes untouched: colour 62 (negative when the layer is off), true
    // colour 420, line type 6 ("BYLAYER" when the entry has none) and line
    // weight 370.
    void addLayer(const DL_LayerData& data) override {
        ResetCurrent();
        CAD_LAYER layer;
        layer.strName = DecodeCached(data.name);
        if (layer.strName.empty()) return;
        const int colour = attributes.getColor();
        layer.bOn = (colour < 0 || data.off) ? 0 : 1;
        const int index = colour < 0 ? -colour : colour;
        // 0 (by block) and 256 (by layer) mean nothing for a layer itself.
        layer.iColor = index >= 1 && index <= 255 ? index : 7;
        layer.iTrueColor = attributes.getColor24() >= 0 ? (attributes.getColor24() & 0xFFFFFF) : -1;
        const std::string& lt = attributes.getLinetype();
        const bool inherited = lt.empty() || IEquals(lt, "BYLAYER") || IEquals(lt, "BYBLOCK");
        layer.strLineType = inherited ? "CONTINUOUS" : DecodeCached(lt);
        layer.iLineWeight = attributes.getWidth();
        layer.bFrozen = (data.flags & 1) ? 1 : 0;
        layer.bLocked = (data.flags & 4) ? 1 : 0;
        // A name repeated in a damaged table: the first entry counts, as for blocks.
        m_out.m_mapLayers.emplace(layer.strName, std::move(layer));
    }

    void addBlock(const DL_BlockData& data) override {
        ResetCurrent();
        m_bInBlock = true;
        m_target = nullptr;
        const std::string name = DecodeCached(data.name);
        m_strBlockName = name;
        if (IStartsWith(name, "*Model_Space") || IStartsWith(name, "$Model_Space")) {
            if (!m_bPaperSpace) m_target = &m_out.m_arrEntities;
            return;
        }
        if (IStartsWith(name, "*Paper_Space") || IStartsWith(name, "$Paper_Space")) {
            m_bPaperBlock = true;
            if (m_bPaperSpace) m_target = &m_out.m_arrEntities;
            return;
        }
        if (m_out.m_mapBlocks.count(name)) return;  // a repeated definition: the first one counts
        auto block = std::make_unique<CAD_BLOCK>();
        block->strName = name;
        block->iHeader1 = data.flags;
        block->basePoint = Pt(data.bpx, data.bpy);
        m_target = &block->listEntities;
        m_out.m_mapBlocks.emplace(name, std::move(block));
    }
    void endBlock() override {
        ResetCurrent();
        m_bInBlock = false;
        m_bPaperBlock = false;
        m_target = nullptr;
    }

    void addLine(const DL_LineData& d) override {
        if (auto* e = Add<CAD_LINE>()) {
            e->ptBegin = Pt(d.x1, d.y1);
            e->ptEnd = Pt(d.x2, d.y2);
        }
    }
    void addArc(const DL_ArcData& d) override {
        if (auto* e = Add<CAD_ARC>()) {
            e->ptCenter = Pt(d.cx, d.cy);
            e->dbRadius = Finite(d.radius);
            e->dbStartAngle = Finite(d.angle1);
            e->dbEndAngle = Finite(d.angle2);
        }
    }
    void addCircle(const DL_CircleData& d) override {
        if (auto* e = Add<CAD_CIRCLE>()) {
            e->ptCenter = Pt(d.cx, d.cy);
            e->dbRadius = Finite(d.radius);
        }
    }
    void addEllipse(const DL_EllipseData& d) override {
        if (auto* e = Add<CAD_ELLIPSE>()) {
            e->ptCenter = Pt(d.cx, d.cy);
            e->ptMajor = Pt(d.mx, d.my);
            e->dbRatio = Finite(d.ratio);
            e->dbStartParam = Finite(d.angle1);
            e->dbEndParam = Finite(d.angle2);
        }
    }
    void addPolyline(const DL_PolylineData& d) override {
        if (auto* e = Add<CAD_LWPOLYLINE>()) {
            e->iFlags = d.flags;
            e->dbElevation = Finite(d.elevation);
            m_pPolyline = e;
            if (d.number > 0 && d.number < 1000000) e->listPoints.reserve(d.number);
        }
    }
    void addVertex(const DL_VertexData& d) override {
        if (!m_pPolyline) return;
        CAD_LPLINE_POS v;
        v.x = Finite(d.x);
        v.y = Finite(d.y);
        v.dbBulge = Finite(d.bulge);
        m_pPolyline->listPoints.push_back(v);
    }
    void addLeader(const DL_LeaderData&) override {
        if (auto* e = Add<CAD_LWPOLYLINE>()) m_pPolyline = e;
    }
    void addLeaderVertex(const DL_LeaderVertexData& d) override {
        if (!m_pPolyline) return;
        CAD_LPLINE_POS v;
        v.x = Finite(d.x);
        v.y = Finite(d.y);
        m_pPolyline->listPoints.push_back(v);
    }
    void addSpline(const DL_SplineData& d) override {
        if (auto* e = Add<CAD_SPLINE>()) {
            e->iDegree = static_cast<int>(d.degree);
            e->iFlags = d.flags;
            m_pSpline = e;
        }
    }
    void addControlPoint(const DL_ControlPointData& d) override {
        if (!m_pSpline) return;
        m_pSpline->listControlPoints.push_back(Pt(d.x, d.y));
        // dxflib gives every control point a weight (1 unless the file says
        // otherwise); only a rational spline has weights of its own.
        if (m_pSpline->iFlags & 4) m_pSpline->listWeights.push_back(Finite(d.w));
    }
    void addFitPoint(const DL_FitPointData& d) override {
        if (m_pSpline) m_pSpline->listFitPoints.push_back(Pt(d.x, d.y));
    }
    void addKnot(const DL_KnotData& d) override {
        if (m_pSpline) m_pSpline->listKnots.push_back(Finite(d.k));
    }
    void addInsert(const DL_InsertData& d) override {
        if (auto* e = Add<CAD_INSERT>()) {
            e->strBlockName = DecodeCached(d.name);
            e->ptInsert = Pt(d.ipx, d.ipy);
            e->dbScaleX = Finite(d.sx);
            e->dbScaleY = Finite(d.sy);
            e->dbAngle = Finite(d.angle);
            e->iCols = std::clamp(d.cols, 1, 100000);
            e->iRows = std::clamp(d.rows, 1, 100000);
            e->dbColSpacing = Finite(d.colSp);
            e->dbRowSpacing = Finite(d.rowSp);
        }
    }
    void addSolid(const DL_SolidData& d) override { AddSolid(d); }
    void addTrace(const DL_TraceData& d) override { AddSolid(d); }

    void addText(const DL_TextData& d) override {
        if (auto* e = Add<CAD_TEXT>()) FillText(*e, d);
    }
    void addAttribute(const DL_AttributeData& d) override {
        if (auto* e = Add<CAD_TEXT>()) FillText(*e, d);
    }
    void addMTextChunk(const std::string& text) override { m_strMTextChunks += text; }
    void addMText(const DL_MTextData& d) override {
        std::string raw = std::move(m_strMTextChunks);
        m_strMTextChunks.clear();
        raw += d.text;
        if (auto* e = Add<CAD_MTEXT>()) {
            e->ptInsert = Pt(d.ipx, d.ipy);
            e->dbHeight = Finite(d.height);
            e->dbWidth = Finite(d.width);
            // The direction vector, when given, wins over the angle. The
            // angle is taken as the file gives it, in degrees: dxflib hands
            // it on in radians, or in degrees for files it wrote itself long
            // ago.
            e->dbAngle = (d.dirx != 0 || d.diry != 0) ? std::atan2(d.diry, d.dirx) * 180.0 / M_PI
                                                      : m_dxf.getRealValue(50, 0.0);
            e->dbAngle = Finite(e->dbAngle);
            e->iAttachment = d.attachmentPoint;
            e->iDrawingDirection = d.drawingDirection;
            e->dbLineSpacing = Finite(d.lineSpacingFactor);
            e->strStyle = DecodeCached(d.style);
            e->strRawText = m_decoder.Decode(raw);
            e->strText = StripMTextFormatting(e->strRawText);
        }
    }

    void addDimAlign(const DL_DimensionData& d, const DL_DimAlignedData& a) override {
        if (auto* e = AddDimension(d)) {
            e->pt1 = Pt(a.epx1, a.epy1);
            e->pt2 = Pt(a.epx2, a.epy2);
        }
    }
    void addDimLinear(const DL_DimensionData& d, const DL_DimLinearData& a) override {
        if (auto* e = AddDimension(d)) {
            e->pt1 = Pt(a.dpx1, a.dpy1);
            e->pt2 = Pt(a.dpx2, a.dpy2);
            e->dbAngle = Finite(a.angle);
        }
    }
    void addDimRadial(const DL_DimensionData& d, const DL_DimRadialData& a) override {
        if (auto* e = AddDimension(d)) {
            e->pt1 = Pt(a.dpx, a.dpy);
            e->dbLeader = Finite(a.leader);
        }
    }
    void addDimDiametric(const DL_DimensionData& d, const DL_DimDiametricData& a) override {
        if (auto* e = AddDimension(d)) {
            e->pt1 = Pt(a.dpx, a.dpy);
            e->dbLeader = Finite(a.leader);
        }
    }
    void addDimAngular(const DL_DimensionData& d, const DL_DimAngular2LData& a) override {
        if (auto* e = AddDimension(d)) {
            e->pt1 = Pt(a.dpx1, a.dpy1);
            e->pt2 = Pt(a.dpx2, a.dpy2);
            e->pt3 = Pt(a.dpx3, a.dpy3);
            e->pt4 = Pt(a.dpx4, a.dpy4);
        }
    }
    void addDimAngular3P(const DL_DimensionData& d, const DL_DimAngular3PData& a) override {
        if (auto* e = AddDimension(d)) {
            e->pt1 = Pt(a.dpx1, a.dpy1);
            e->pt2 = Pt(a.dpx2, a.dpy2);
            e->pt3 = Pt(a.dpx3, a.dpy3);
        }
    }
    void addDimOrdinate(const DL_DimensionData& d, const DL_DimOrdinateData& a) override {
        if (auto* e = AddDimension(d)) {
            e->pt1 = Pt(a.dpx1, a.dpy1);
            e->pt2 = Pt(a.dpx2, a.dpy2);
        }
    }

    void addHatch(const DL_HatchData& d) override {
        if (m_bSkipHatch) {
            ResetCurrent();
            return;
        }
        if (auto* e = Add<CAD_HATCH>()) {
            e->strPattern = DecodeCached(d.pattern);
            e->bSolid = d.solid ? 1 : 0;
            e->dbScale = Finite(d.scale);
            e->dbAngle = Finite(d.angle);
            e->ptOrigin = Pt(d.originX, d.originY);
            m_pHatch = e;
        }
    }
    void addHatchLoop(const DL_HatchLoopData&) override {
        if (m_pHatch) m_pHatch->listLoops.emplace_back();
    }
    void addHatchEdge(const DL_HatchEdgeData& d) override {
        if (!m_pHatch) return;
        if (m_pHatch->listLoops.empty()) m_pHatch->listLoops.emplace_back();
        CAD_HATCH_EDGE edge;
        edge.iType = d.type;
        switch (d.type) {
        case 0:
            for (const auto& v : d.vertices) {
                CAD_LPLINE_POS p;
                if (v.size() >= 2) {
                    p.x = Finite(v[0]);
                    p.y = Finite(v[1]);
                }
                if (v.size() >= 3) p.dbBulge = Finite(v[2]);
                edge.listVertices.push_back(p);
            }
            break;
        case 1:
            edge.pt1 = Pt(d.x1, d.y1);
            edge.pt2 = Pt(d.x2, d.y2);
            break;
        case 2:
            edge.ptCenter = Pt(d.cx, d.cy);
            edge.dbRadius = Finite(d.radius);
            edge.dbStartAngle = Finite(d.angle1 * 180.0 / M_PI);
            edge.dbEndAngle = Finite(d.angle2 * 180.0 / M_PI);
            edge.bCcw = d.ccw ? 1 : 0;
            break;
        case 3:
            edge.ptCenter = Pt(d.cx, d.cy);
            edge.ptMajor = Pt(d.mx, d.my);
            edge.dbRatio = Finite(d.ratio);
            edge.dbStartAngle = Finite(d.angle1 * 180.0 / M_PI);
            edge.dbEndAngle = Finite(d.angle2 * 180.0 / M_PI);
            edge.bCcw = d.ccw ? 1 : 0;
            break;
        case 4:
            edge.iDegree = static_cast<int>(d.degree);
            for (double k : d.knots) edge.listKnots.push_back(Finite(k));
            for (const auto& c : d.controlPoints)
                if (c.size() >= 2) edge.listControlPoints.push_back(Pt(c[0], c[1]));
            for (double w : d.weights) edge.listWeights.push_back(Finite(w));
            for (const auto& f : d.fitPoints)
                if (f.size() >= 2) edge.listFitPoints.push_back(Pt(f[0], f[1]));
            break;
        default:
            return;
        }
        m_pHatch->listLoops.back().listEdges.push_back(std::move(edge));
    }

private:
    void TakeTextSetting(const std::string& key, const std::string& value) {
        if (key == "$ACADVER") m_decoder.SetVersion(value);
        else m_decoder.SetCodePage(value);
    }

    void ResetCurrent() {
        if (m_pHatch) {
            auto& loops = m_pHatch->listLoops;
            loops.erase(std::remove_if(loops.begin(), loops.end(), [](const CAD_HATCH_LOOP& l) { return l.listEdges.empty(); }),
                        loops.end());
        }
        m_pPolyline = nullptr;
        m_pSpline = nullptr;
        m_pHatch = nullptr;
    }

    // Where the entity being read belongs: the current block's list, the
    // drawing's array, or nowhere (the other space).
    std::vector<CAD_META>* Target() {
        if (m_bInBlock) {
            if (m_bPaperBlock) m_bPaperFound = true;
            return m_target;
        }
        const bool paper = attributes.isInPaperSpace();
        if (paper) m_bPaperFound = true;
        return paper == m_bPaperSpace ? &m_out.m_arrEntities : nullptr;
    }

    const std::string& DecodeCached(const std::string& raw) {
        auto it = m_cache.find(raw);
        if (it == m_cache.end()) it = m_cache.emplace(raw, m_decoder.Decode(raw)).first;
        return it->second;
    }

    template <class T>
    T* Add() {
        ResetCurrent();
        ++m_iEntitiesSeen;
        std::vector<CAD_META>* target = Target();
        if (!target) return nullptr;
        auto entity = std::make_unique<T>();
        T* e = entity.get();
        e->id = m_out.NewId();
        e->strLayer = DecodeCached(attributes.getLayer());
        e->iColor = attributes.getColor();
        e->iTrueColor = attributes.getColor24();
        const std::string& lt = attributes.getLinetype();
        if (!IEquals(lt, "BYLAYER")) e->strLineType = DecodeCached(lt);
        e->dLineTypeScale = Finite(attributes.getLinetypeScale());
        e->iLineWeight = attributes.getWidth();
        CAD_META meta;
        meta.iKind = T::kKind;
        meta.pEntity = std::move(entity);
        target->push_back(std::move(meta));
        return e;
    }

    void AddSolid(const DL_TraceData& d) {
        if (auto* e = Add<CAD_SOLID>())
            for (int i = 0; i < 4; ++i) e->pt[i] = Pt(d.x[i], d.y[i]);
    }

    void FillText(CAD_TEXT& e, const DL_TextData& d) {
        e.ptInsert = Pt(d.ipx, d.ipy);
        e.ptAlign = Pt(d.apx, d.apy);
        e.dbHeight = Finite(d.height);
        e.dbWidthFactor = Finite(d.xScaleFactor);
        // In degrees as the file gives it (dxflib hands it on in radians).
        e.dbAngle = Finite(m_pOwn ? m_pOwn->angle : m_dxf.getRealValue(50, 0.0));
        e.dbOblique = Finite(m_pOwn ? m_pOwn->oblique : m_dxf.getRealValue(51, 0.0));
        e.iGenerationFlags = d.textGenerationFlags;
        e.iHJust = d.hJustification;
        e.iVJust = d.vJustification;
        e.strStyle = DecodeCached(d.style);
        e.strText = ResolveTextCodes(m_decoder.Decode(d.text));
    }

    CAD_DIMENSION* AddDimension(const DL_DimensionData& d) {
        auto* e = Add<CAD_DIMENSION>();
        if (!e) return nullptr;
        e->iType = d.type & 0x07;  // the other bits of group 70 are flags
        e->ptDefinition = Pt(d.dpx, d.dpy);
        e->ptTextMid = Pt(d.mpx, d.mpy);
        e->iAttachment = d.attachmentPoint;
        e->dbLineSpacing = Finite(d.lineSpacingFactor);
        e->strText = StripMTextFormatting(m_decoder.Decode(d.text));
        e->strStyle = DecodeCached(d.style);
        e->strBlockName = DecodeCached(m_pOwn ? m_pOwn->blockName : m_dxf.getStringValue(2, ""));
        return e;
    }

    DL_Dxf& m_dxf;
    DissectCadFile& m_out;
    bool m_bSkipHatch;
    bool m_bPaperSpace;
    DxfTextDecoder m_decoder;
    std::vector<std::pair<std::string, std::string>> m_textSettings;  // $ACADVER, $DWGCODEPAGE as read
    std::unordered_map<std::string, std::string> m_cache;
    std::vector<CAD_META>* m_target = nullptr;
    bool m_bInBlock = false;
    std::string m_strBlockName;
    bool m_bPaperBlock = false;
    CAD_LWPOLYLINE* m_pPolyline = nullptr;
    CAD_SPLINE* m_pSpline = nullptr;
    CAD_HATCH* m_pHatch = nullptr;
    std::string m_strMTextChunks;
    const OwnValues* m_pOwn = nullptr;
    double m_dimTxt = 0;
    double m_dimScale = 1;
};

// A DXF begins with a group code line ("0" or a "999" comment) and has a
// SECTION early on; anything else is not a DXF we can read.
bool LooksLikeAsciiDxf(std::string_view head) {
    size_t i = 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    if (i >= head.size() || !std::isdigit(static_cast<unsigned char>(head[i]))) return false;
    return head.find("SECTION") != std::string_view::npos;
}

const char kBinaryDxfSentinel[] = "AutoCAD Binary DXF";

// A reason for the user. It names no file: whoever shows it names the file
// once, with its path.
std::string Reason(std::string_view reason) {
    return std::string(reason) + "。";
}

bool Finish(CadDxfAdapter& adapter, bool paperSpace, DissectCadFile& out, int farDropped) {
    adapter.Finish();
    if (paperSpace && !adapter.m_bPaperFound)
        throw CadReadError("该图纸中没有布局（图纸空间）图元，无法作为布局图纸添加。");
    out.LinkBlocks();
    out.ComputeExtents();
    // An entity whose drawn box passes kFarCoordinate is left out as one
    // with a far number is, though each of its numbers may be small: a block
    // reference through its scale, a circle of radius 9e9 at 9e9, a text
    // 9e9 high at a width factor of 9e9, a polyline's bulge of 1e9, an
    // ellipse's ratio of 1e9. Kept, it made the drawing's extents so large
    // that the drawing opened as one black screen. A block's own entities go
    // first (in its own coordinates), so a reference is measured without them.
    const auto beyond = [](const CAD_META& meta) {
        const CAD_ENTITY& e = *meta.pEntity;
        return !(std::max({std::fabs(e.x1), std::fabs(e.x2), std::fabs(e.y1), std::fabs(e.y2)}) <= kFarCoordinate);
    };
    std::size_t drawnFar = 0;
    for (auto& [blockName, block] : out.m_mapBlocks)
        drawnFar += std::erase_if(block->listEntities, beyond);
    if (drawnFar > 0)
        out.ComputeExtents();
    if (const std::size_t top = std::erase_if(out.m_arrEntities, beyond); top > 0) {
        drawnFar += top;
        out.ComputeExtents();
    }
    out.m_iFarEntitiesDropped = farDropped + static_cast<int>(drawnFar);
    out.RebuildIndex();
    // A drawing whose width or height overflows cannot be shown or measured;
    // such coordinates come from damaged files, not from real drawings.
    if (!std::isfinite(out.dbMaxX - out.dbMinX) || !std::isfinite(out.dbMaxY - out.dbMinY))
        throw CadReadError(Reason("图纸中的坐标超出了可以处理的范围，无法读取"));
    return adapter.m_bPaperFound;
}

// dxflib trusts the file in ways a damaged file exploits, so it never reads
// the file itself: each entity (or setting) is rebuilt group by group and
// handed to it on its own, in which
// - every group code is written as the number dxflib would read from the
//   line (it reads "72x" or "72\0" as 72), so what is checked here is what
//   it acts on;
// - the counts it allocates arrays for (SPLINE knots, control and fit
//   points, LWPOLYLINE and LEADER vertices) are at least 0 and at most the
//   values the entity really holds: a negative count defeats its index test
//   and it writes past its arrays, a huge one makes it allocate gigabytes,
//   and it hands on every counted value, present or not;
// - no line is longer than the 1024 bytes it reads (it would take the rest
//   for the next line and every later group would be out of step): long
//   MTEXT texts are handed on in chunks, other long values are cut;
// - nothing after the EOF group follows.
// Only one entity's groups are rebuilt at a time: the file is read once
// and never copied whole.
constexpr size_t kMaxLine = 1000;

std::string_view TrimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

// A line as dxflib keeps it: up to the first NUL, without the line end.
std::string_view AsCString(std::string_view line) {
    line = line.substr(0, line.find('\0'));
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// dxflib's reading of a number line: strtol, then cut to int. Nearly every
// group code line is a few digits after spaces, read here without a copy.
int DxfInt(std::string_view line) {
    line = AsCString(line);
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line.size() - i <= 9) {
        int value = 0;
        size_t k = i;
        for (; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k) value = value * 10 + (line[k] - '0');
        if (k == line.size() && k > i) return value;
    }
    const std::string s(line);
    return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

struct DxfGroup {
    int code;
    std::string_view value;
    double number = 0;  // a number group's value, once checked
};

// The group codes whose values dxflib reads as numbers (reals, integers,
// flags); handles, texts and binary chunks are not among them.
bool IsNumberCode(int code) {
    return (code >= 10 && code <= 99) || (code >= 110 && code <= 179) || (code >= 210 && code <= 239) ||
           (code >= 270 && code <= 299) || (code >= 370 && code <= 389) || (code >= 400 && code <= 409) ||
           (code >= 420 && code <= 429) || (code >= 440 && code <= 469) || (code >= 1010 && code <= 1071);
}

// The number a value line holds when it holds nothing else but blanks
// around it; dxflib's own decimal comma is taken as a point. dxflib would
// read "12x.5abc" as 12: a number with anything after it is damage.
std::optional<double> WholeNumber(std::string_view value) {
    value = TrimLine(value);
    if (value.empty() || value.size() > 64) return std::nullopt;
    return ReadDxfNumber(value);
}

// Whether dxflib makes of a checked number group what strtod made of it
// (its stream reading, after the same comma swap): a finite number written
// with digits, signs, points and exponents only (the stream reads no
// hexadecimal, infinity or nan as strtod does).
bool PlainNumber(const DxfGroup& g) {
    const std::string_view trimmed = TrimLine(g.value);
    return std::isfinite(g.number) && std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
               return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+' || c == 'e' || c == 'E';
           });
}

// Coordinates (10-39) and sizes, scales and lengths (40-48) of an entity
// are checked against kFarCoordinate.
bool IsFarValueCode(int code) { return code >= 10 && code <= 48; }

struct CountRule {
    std::string_view entity;
    int countCode;
    int valueCode;  // the group each counted value starts with
};
constexpr CountRule kCountRules[] = {
    {"SPLINE", 72, 40}, {"SPLINE", 73, 10}, {"SPLINE", 74, 11}, {"LWPOLYLINE", 90, 10}, {"LEADER", 76, 10},
};

// The text of one rebuilt entity, read by dxflib as its stream.
class RebuiltText : public std::streambuf {
public:
    void Show(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
};

class DxfGroupFeed {
public:
    bool m_bEntitiesSeen = false;
    bool m_bEofSeen = false;
    // dxflib or the adapter threw: nothing more is handed on.
    bool m_bFailed = false;
    // dxflib ran out of memory: its arrays may be freed twice (see ReadDxfBytes).
    bool m_bOutOfMemory = false;
    // The header of the (first) ENTITIES section has just been handed on;
    // the group taken after it waits in the run.
    bool m_bEntitiesBegun = false;
    // The first value line (in the file) of a number group that holds
    // more than a number; null when there is none.
    const char* m_pBadNumber = nullptr;
    // Entities left out for a coordinate or size beyond kFarCoordinate.
    int m_iFarDropped = 0;
    // Settings left out for a value that is no finite number, each named
    // once: header variables ("$DIMTXT") and table entries ("LAYER“墙”").
    std::vector<std::string> m_badSettings;

    // The feed takes groups from inside that section (a piece of an
    // ENTITIES section read on its own).
    void StartInSection(std::string_view section) { m_section = section; }
    void TakeBadNumber(const char* at) {
        if (at && (!m_pBadNumber || at < m_pBadNumber)) m_pBadNumber = at;
    }

    DxfGroupFeed(DL_Dxf& dxf, CadDxfAdapter& adapter) : m_dxf(dxf), m_adapter(adapter), m_stream(&m_text) {
        // dxflib's reading state begins as a new file's (read from nothing).
        std::istringstream nothing;
        m_dxf.in(nothing, &m_adapter);
    }

    // Takes the next group; false once the EOF group has been taken.
    bool Take(int code, std::string_view value) {
        // dxflib begins a new entity (or setting) at group 0 and group 9.
        if ((code == 0 || code == 9) && !m_run.empty()) Flush();
        m_run.push_back({code, value, 0});
        if (code == 0 && TrimLine(value) == "EOF") {
            Flush();
            m_bEofSeen = true;
            return false;
        }
        return true;
    }
    void Finish() { Flush(); }
    // The groups taken since the last entity was handed on are read elsewhere.
    void DropTaken() { m_run.clear(); }

private:
    void Flush() {
        if (m_run.empty()) return;
        const std::string_view type = (m_run.front().code == 0 || m_run.front().code == 9) ? m_run.front().value : "";
        if (m_run.front().code == 0 && TrimLine(type) == "SECTION") {
            // the section's name is its group 2
            for (const DxfGroup& g : m_run)
                if (g.code == 2) {
                    m_section = TrimLine(g.value);
                    if (TrimLine(g.value) == "ENTITIES") {
                        m_bEntitiesBegun = !m_bEntitiesSeen;
                        m_bEntitiesSeen = true;
                    }
                    break;
                }
        }
        bool far = false;  // a coordinate or size beyond any real drawing
        if (!m_bFailed) {
            bool badTableValue = false;
            for (DxfGroup& g : m_run) {
                if (!IsNumberCode(g.code)) continue;
                const std::optional<double> number = WholeNumber(g.value);
                const bool bad = !number || !std::isfinite(*number);
                if (m_section == "HEADER" && m_run.front().code == 9 && bad) {
                    // A setting ("1.#QNAN", "2.5 mm", nothing) is no
                    // drawing's content: it goes, named, and the drawing
                    // reads without it.
                    BadSetting(std::string(TrimLine(type)));
                    m_run.clear();
                    return;
                }
                if (m_section == "TABLES" && m_run.front().code == 0 && bad) {
                    // Nor is a table entry's value (a view's height
                    // "1.#QNAN", a layer's colour "7 x"): the value goes,
                    // named with its entry, which keeps its defaults.
                    std::string entry(TrimLine(type));
                    for (const DxfGroup& named : m_run)
                        if (named.code == 2) {
                            entry += "“" + std::string(TrimLine(named.value)) + "”";
                            break;
                        }
                    BadSetting(entry);
                    g.code = kLeftOutGroup;
                    badTableValue = true;
                    continue;
                }
                if (!number) {
                    TakeBadNumber(g.value.data());
                    m_bFailed = true;
                    break;
                }
                g.number = *number;
                far = far || (IsFarValueCode(g.code) && !(std::fabs(*number) <= kFarCoordinate));
            }
            if (badTableValue)
                std::erase_if(m_run, [](const DxfGroup& g) { return g.code == kLeftOutGroup; });
        }
        if (m_bFailed) {
            // Still looked through for the EOF group: a file cut short is
            // reported as such, whatever else is wrong with it.
            m_run.clear();
            return;
        }
        if (DropFarEntity(TrimLine(type), far)) {
            m_run.clear();
            return;
        }
        if (m_run.front().code == 0 && HandOwn(type)) {
            m_run.clear();
            return;
        }
        const bool mtext = type == "MTEXT";
        // How many values of each counted kind the entity holds (counted
        // once: an entity may repeat its count groups any number of times).
        std::array<long, std::size(kCountRules)> present{};
        bool counted = false;
        for (size_t i = 0; i < std::size(kCountRules); ++i) {
            if (kCountRules[i].entity != type) continue;
            counted = true;
            present[i] = std::count_if(m_run.begin(), m_run.end(),
                                       [&](const DxfGroup& v) { return v.code == kCountRules[i].valueCode; });
        }
        for (const DxfGroup& g : m_run) {
            std::optional<long> cap;
            for (size_t i = 0; counted && i < std::size(kCountRules); ++i)
                if (kCountRules[i].entity == type && kCountRules[i].countCode == g.code) cap = present[i];
            if (cap) {
                Emit(g.code, std::to_string(std::clamp<long>(DxfInt(g.value), 0, *cap)));
            } else if (g.value.size() <= kMaxLine) {
                Emit(g.code, g.value);
            } else if (mtext && (g.code == 1 || g.code == 3)) {
                // The reader joins the chunks (group 3) and the last part
                // (group 1) before decoding them, so any cut is safe.
                std::string_view rest = g.value;
                while (rest.size() > kMaxLine) {
                    Emit(3, rest.substr(0, kMaxLine));
                    rest.remove_prefix(kMaxLine);
                }
                Emit(g.code, rest);
            } else {
                // Cut before a \U+XXXX escape or a UTF-8 sequence it would split.
                size_t cut = kMaxLine;
                const size_t esc = g.value.rfind('\\', cut);
                if (esc != std::string_view::npos && cut - esc < 14) cut = esc;
                while (cut > 0 && (static_cast<unsigned char>(g.value[cut]) & 0xC0) == 0x80) --cut;
                Emit(g.code, g.value.substr(0, cut));
            }
        }
        m_run.clear();
        Hand();
        // dxflib ends the object before a section's end as it reads that end.
        if (TrimLine(type) == "ENDSEC" || TrimLine(type) == "EOF") m_adapter.SectionEnded();
    }
    // A group of a table entry whose value is left out.
    static constexpr int kLeftOutGroup = -1;
    void BadSetting(std::string name) {
        if (m_badSettingNames.insert(name).second) m_badSettings.push_back(std::move(name));
    }
    std::unordered_set<std::string> m_badSettingNames;

    // Whether the run is an entity left out: one with a coordinate or size
    // beyond any real drawing, or a vertex, attribute or sequence end of a
    // polyline or block reference left out (which would go to the entity
    // before it). An old-style vertex that is far goes alone: its polyline
    // was handed on before it.
    bool InDrawingSection() const { return m_section == "ENTITIES" || m_section == "BLOCKS"; }
    bool DropFarEntity(std::string_view type, bool far) {
        if (m_run.front().code != 0 || !InDrawingSection()) return false;
        if (type == "SECTION" || type == "ENDSEC" || type == "BLOCK" || type == "ENDBLK" || type == "EOF") {
            m_bDroppingSequence = false;
            return false;
        }
        const bool follower = type == "VERTEX" || type == "ATTRIB" || type == "SEQEND";
        if (follower && m_bDroppingSequence) return true;
        if (!follower) m_bDroppingSequence = false;
        if (!far) return false;
        ++m_iFarDropped;
        if (!follower) m_bDroppingSequence = type == "POLYLINE" || type == "INSERT";
        return true;
    }
    // Lines, arcs, circles, light-weight polylines, texts, block references
    // and dimensions, most of a drawing's entities, are read here from their
    // groups and handed to the adapter as dxflib would hand them (the last
    // group of a code counts; the same attributes and defaults), without the
    // text rebuilt for dxflib and its stream per number. False when the run
    // is not such an entity or holds a value read here otherwise than dxflib
    // reads it: dxflib reads it then.
    bool HandOwn(std::string_view type) {
        enum class Kind { Line, Arc, Circle, Polyline, Text, Insert, Dimension };
        Kind kind;
        if (type == "LINE") kind = Kind::Line;
        else if (type == "ARC") kind = Kind::Arc;
        else if (type == "CIRCLE") kind = Kind::Circle;
        else if (type == "LWPOLYLINE") kind = Kind::Polyline;
        else if (type == "TEXT") kind = Kind::Text;
        else if (type == "INSERT") kind = Kind::Insert;
        else if (type == "DIMENSION") kind = Kind::Dimension;
        else return false;
        // The codes read: 8 layer, 6 line type, 39/370 width, 62 colour,
        // 420 true colour, 67 paper space, 48 line type scale, and the
        // geometry's points (10-16, 20-26, 30, 31), sizes, scales and
        // spacings (40-45), angles (50-53), flags and counts (70-73), texts
        // and names (1, 2, 3, 7) and a polyline's elevation (38; its
        // vertices are read apart).
        static constexpr int kCodes[] = {8,  6,  39, 370, 62, 420, 67, 48, 10, 20, 30, 11, 21, 31, 40, 50, 51,
                                         70, 71, 72, 38,  1,  2,   3,  7,  41, 42, 43, 44, 45, 52, 53, 73, 13,
                                         23, 14, 24, 15,  25, 16,  26};
        // Each code's place in kCodes, -1 for a code not read.
        static constexpr auto kSlots = [] {
            std::array<signed char, 421> slots{};
            slots.fill(-1);
            for (size_t i = 0; i < std::size(kCodes); ++i) slots[static_cast<size_t>(kCodes[i])] = static_cast<signed char>(i);
            return slots;
        }();
        std::array<const DxfGroup*, std::size(kCodes)> last{};
        for (const DxfGroup& g : m_run) {
            if (g.value.size() > kMaxLine) return false;  // dxflib is handed it cut
            if (g.code >= 0 && static_cast<size_t>(g.code) < kSlots.size() && kSlots[static_cast<size_t>(g.code)] >= 0)
                last[static_cast<size_t>(kSlots[static_cast<size_t>(g.code)])] = &g;
        }
        std::vector<DL_VertexData>& vertices = m_vertices;
        vertices.clear();
        int count = 0;
        if (kind == Kind::Polyline && !TakeVertices(count)) return false;
        const auto slot = [&](int code) { return static_cast<size_t>(kSlots[static_cast<size_t>(code)]); };
        const auto has = [&](int code) { return last[slot(code)] != nullptr; };
        // Texts as the line holds them (dxflib keeps their blanks).
        const auto text = [&](int code, std::string_view def) { return has(code) ? last[slot(code)]->value : def; };
        const auto whole = [&](int code, int def) { return has(code) ? DxfInt(last[slot(code)]->value) : def; };
        bool plain = true;
        const auto real = [&](int code, double def) {
            if (!has(code)) return def;
            const DxfGroup& g = *last[slot(code)];
            plain = plain && PlainNumber(g);
            return g.number;
        };
        const bool isText = kind == Kind::Text, isInsert = kind == Kind::Insert, isDimension = kind == Kind::Dimension;
        // A value the entity's kind does not read is not looked at.
        const auto realFor = [&](bool wanted, int code, double def) { return wanted ? real(code, def) : def; };
        const double x1 = real(10, 0.0), y1 = real(20, 0.0), z1 = real(30, 0.0);
        // A text's alignment point is none when not given.
        const double none = isText ? DL_NANDOUBLE : 0.0;
        const double x2 = real(11, none), y2 = real(21, none), z2 = real(31, none);
        const double linetypeScale = real(48, 1.0);
        // A radius, a text's height or a dimension's leader length.
        const double size = real(40, isText ? 2.5 : 0.0);
        // A text's width factor, a block reference's x scale or a
        // dimension's line spacing.
        const double factor = realFor(isText || isInsert || isDimension, 41, 1.0);
        const double scaleY = realFor(isInsert, 42, 1.0), scaleZ = realFor(isInsert, 43, 1.0);
        const double columnSpacing = realFor(isInsert, 44, 0.0), rowSpacing = realFor(isInsert, 45, 0.0);
        const double oblique = realFor(isDimension, 52, 0.0), textAngle = realFor(isDimension, 53, 0.0);
        // A dimension's definition points.
        const double x13 = realFor(isDimension, 13, 0.0), y13 = realFor(isDimension, 23, 0.0);
        const double x14 = realFor(isDimension, 14, 0.0), y14 = realFor(isDimension, 24, 0.0);
        const double x15 = realFor(isDimension, 15, 0.0), y15 = realFor(isDimension, 25, 0.0);
        const double x16 = realFor(isDimension, 16, 0.0), y16 = realFor(isDimension, 26, 0.0);
        // An arc's angles, a text's rotation and oblique angle, a block
        // reference's or a linear dimension's rotation.
        const double angle50 = real(50, 0.0), angle51 = real(51, 0.0);
        // The elevation (38) goes to dxflib, whose versions read it apart. A
        // block reference without a name and a dimension of no known type
        // (70 & 7 is 7) add nothing there.
        if (!plain || (kind == Kind::Polyline && has(38)) || (isInsert && text(2, "").empty()) ||
            (isDimension && (whole(70, 0) & 0x07) == 7))
            return false;

        // dxflib still holds the entity handed to it before: it completes
        // it at the start of a group 0 of a kind it ignores.
        if (m_bDxflibHolds) {
            Emit(0, "");
            Hand();
            m_bDxflibHolds = false;
            if (m_bFailed) return true;
        }
        const int width = has(370) ? whole(370, -1) : (has(39) ? whole(39, -1) : -1);
        DL_Attributes attributes(std::string(text(8, "0")), whole(62, 256), whole(420, -1), width,
                                 std::string(text(6, "BYLAYER")));
        attributes.setInPaperSpace(whole(67, 0) != 0);
        attributes.setLinetypeScale(linetypeScale);
        CadDxfAdapter::OwnValues own;
        own.angle = angle50;
        own.oblique = angle51;
        if (isDimension) own.blockName = text(2, "");
        m_adapter.TakeOwnValues(&own);
        try {
            m_adapter.setAttributes(attributes);
            switch (kind) {
            case Kind::Line: m_adapter.addLine(DL_LineData(x1, y1, z1, x2, y2, z2)); break;
            case Kind::Arc: m_adapter.addArc(DL_ArcData(x1, y1, z1, size, angle50, angle51)); break;
            case Kind::Circle: m_adapter.addCircle(DL_CircleData(x1, y1, z1, size)); break;
            case Kind::Polyline:
                m_adapter.addPolyline(DL_PolylineData(count, whole(71, 0), whole(72, 0), whole(70, 0)));
                for (const DL_VertexData& v : vertices) m_adapter.addVertex(v);
                m_adapter.endEntity();
                break;
            case Kind::Text:
                m_adapter.addText(DL_TextData(x1, y1, z1, x2, y2, z2, size, factor, whole(71, 0), whole(72, 0),
                                              whole(73, 0), std::string(text(1, "")), std::string(text(7, "")),
                                              angle50 * 2 * M_PI / 360.0));
                break;
            case Kind::Insert:
                m_adapter.addInsert(DL_InsertData(std::string(text(2, "")), x1, y1, z1, factor, scaleY, scaleZ,
                                                  angle50, whole(70, 1), whole(71, 1), columnSpacing, rowSpacing));
                break;
            case Kind::Dimension: {
                const DL_DimensionData d(x1, y1, z1, x2, y2, z2, whole(70, 0), whole(71, 5), whole(72, 1), factor,
                                         std::string(text(1, "")), std::string(text(3, "")), textAngle);
                switch (whole(70, 0) & 0x07) {
                case 0: m_adapter.addDimLinear(d, DL_DimLinearData(x13, y13, 0, x14, y14, 0, angle50, oblique)); break;
                case 1: m_adapter.addDimAlign(d, DL_DimAlignedData(x13, y13, 0, x14, y14, 0)); break;
                case 2:
                    m_adapter.addDimAngular(
                        d, DL_DimAngular2LData(x13, y13, 0, x14, y14, 0, x15, y15, 0, x16, y16, 0));
                    break;
                case 3: m_adapter.addDimDiametric(d, DL_DimDiametricData(x15, y15, 0, size)); break;
                case 4: m_adapter.addDimRadial(d, DL_DimRadialData(x15, y15, 0, size)); break;
                case 5: m_adapter.addDimAngular3P(d, DL_DimAngular3PData(x13, y13, 0, x14, y14, 0, x15, y15, 0)); break;
                default:
                    m_adapter.addDimOrdinate(d, DL_DimOrdinateData(x13, y13, 0, x14, y14, 0, (whole(70, 0) & 64) == 64));
                    break;
                }
                break;
            }
            }
            m_adapter.endSection();
        } catch (const std::exception&) {
            m_bFailed = true;
        }
        m_adapter.TakeOwnValues(nullptr);
        return true;
    }
    // A light-weight polyline's vertices as dxflib reads them: its count
    // (90, no more than the vertices there) given before them and once,
    // then each vertex begun by its 10 and filled by 20, 30 and 42 (the
    // last of each counts). False for a count missing, repeated or after a
    // vertex value, which dxflib reads with what it kept of the polyline
    // before.
    bool TakeVertices(int& count) {
        bool counted = false;
        for (const DxfGroup& g : m_run) {
            if (g.code == 90) {
                if (counted) return false;
                counted = true;
                const long present = std::count_if(m_run.begin(), m_run.end(), [](const DxfGroup& v) { return v.code == 10; });
                count = static_cast<int>(std::clamp<long>(DxfInt(g.value), 0, present));
                m_vertices.reserve(static_cast<size_t>(count));
                continue;
            }
            if (g.code != 10 && g.code != 20 && g.code != 30 && g.code != 42) continue;
            if (!counted) return false;
            if (g.code == 10) {
                if (static_cast<int>(m_vertices.size()) < count) m_vertices.emplace_back(0.0, 0.0, 0.0, 0.0);
            }
            // A value before the first vertex belongs to none.
            if (m_vertices.empty()) continue;
            if (!PlainNumber(g)) return false;
            DL_VertexData& vertex = m_vertices.back();
            (g.code == 10 ? vertex.x : g.code == 20 ? vertex.y : g.code == 30 ? vertex.z : vertex.bulge) = g.number;
        }
        return counted;
    }
    void Emit(int code, std::string_view value) {
        char digits[16];
        m_out.append(digits, std::to_chars(digits, digits + sizeof digits, code).ptr);
        m_out += '\n';
        m_out += value;
        m_out += '\n';
        ++m_iGroups;
    }
    // dxflib reads the rebuilt groups, one call each (its handlers of
    // polyline, spline, hatch and text groups read the group it last read
    // itself, so the groups go through its own reading).
    void Hand() {
        m_text.Show(m_out);
        m_stream.clear();
        try {
            for (size_t i = 0; i < m_iGroups; ++i) m_dxf.readDxfGroups(m_stream, &m_adapter);
        } catch (const std::bad_alloc&) {
            m_bFailed = m_bOutOfMemory = true;
        } catch (const std::exception&) {
            m_bFailed = true;  // e.g. std::out_of_range from its text handling
        }
        m_out.clear();
        m_iGroups = 0;
        m_bDxflibHolds = true;
    }

    DL_Dxf& m_dxf;
    CadDxfAdapter& m_adapter;
    RebuiltText m_text;
    std::istream m_stream;
    std::string m_out;             // the rebuilt groups of the entity being handed on
    size_t m_iGroups = 0;
    // dxflib has been handed an entity (or setting) it completes at the next group 0.
    bool m_bDxflibHolds = false;
    std::vector<DL_VertexData> m_vertices;  // of the polyline read here
    std::vector<DxfGroup> m_run;   // the groups of the entity being read
    std::string_view m_section;    // the name of the section being read
    // A polyline or block reference was left out: its vertices, attributes
    // and sequence end go with it.
    bool m_bDroppingSequence = false;
};

// The line starting at `start` (without its '\n'); `start` moves past it.
std::string_view NextLine(std::string_view text, size_t& start) {
    const void* nl = std::memchr(text.data() + start, '\n', text.size() - start);
    const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    return line;
}

// The entities of a model's ENTITIES section, from the group 0 of the first
// to the ENDSEC (offsets into the text), when each of them is one dxflib
// reads from its own groups alone. dxflib keeps what it read of one entity
// into the next in a few places: old-style polylines (VERTEX … SEQEND) and
// attributes follow their entity, and an LWPOLYLINE without its vertex count
// (90), a SPLINE without its counts (72, 73, 74), a LEADER without its count
// (76) or a HATCH without a loop (92 or 93) would take the arrays of the one
// before. Any of those, a setting, a comment or a block in the section, or
// no ENDSEC: nothing.
struct EntityRuns {
    std::vector<size_t> starts;
    size_t end = 0;
};

std::optional<EntityRuns> FindSelfContainedEntities(std::string_view text, size_t from) {
    enum : unsigned { kCount90 = 1, kCount72 = 2, kCount73 = 4, kCount74 = 8, kCount76 = 16, kLoop = 32 };
    struct Kind {
        std::string_view type;
        unsigned needs;
    };
    static constexpr Kind kKinds[] = {
        {"LINE", 0},        {"LWPOLYLINE", kCount90}, {"ARC", 0},     {"CIRCLE", 0},   {"TEXT", 0},
        {"MTEXT", 0},       {"INSERT", 0},            {"HATCH", kLoop}, {"DIMENSION", 0}, {"ELLIPSE", 0},
        {"SPLINE", kCount72 | kCount73 | kCount74},   {"SOLID", 0},   {"TRACE", 0},    {"POINT", 0},
        {"LEADER", kCount76}, {"3DFACE", 0},          {"XLINE", 0},   {"RAY", 0},
    };
    EntityRuns runs;
    unsigned missing = 0;  // what the entity being looked through still lacks
    size_t start = from;
    while (start < text.size()) {
        const size_t groupStart = start;
        const int code = DxfInt(NextLine(text, start));
        if (start > text.size()) return std::nullopt;  // a code without its value
        const std::string_view value = AsCString(NextLine(text, start));
        if (code == 0) {
            if (missing != 0) return std::nullopt;
            if (value == "ENDSEC") {
                if (runs.starts.empty()) return std::nullopt;
                runs.end = groupStart;
                return runs;
            }
            const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const Kind& k) { return k.type == value; });
            if (kind == std::end(kKinds)) return std::nullopt;
            missing = kind->needs;
            runs.starts.push_back(groupStart);
        } else if (code == 9 || code == 999 || runs.starts.empty()) {
            return std::nullopt;
        } else if (missing != 0) {
            switch (code) {
            case 90: missing &= ~kCount90; break;
            case 72: missing &= ~kCount72; break;
            case 73: missing &= ~kCount73; break;
            case 74: missing &= ~kCount74; break;
            case 76: missing &= ~kCount76; break;
            case 92: case 93: missing &= ~kLoop; break;
            default: break;
            }
        }
    }
    return std::nullopt;
}

// What the side-by-side read of an ENTITIES section needs of the file's read.
struct SectionParts {
    CadDxfAdapter& adapter;
    DissectCadFile& out;
    bool skipHatch;
    bool paperSpace;
    unsigned parts;  // 0: as the section's size and the processors make worth it
};

void ReadGroups(std::string_view text, DxfGroupFeed& feed, const SectionParts* parts = nullptr);

// Reads the entities of the ENTITIES section beginning at `from` in pieces
// side by side, each with a dxflib and an adapter of its own, and adds them
// to the drawing in file order with the identifiers a reading in one piece
// gives. Returns where the reading goes on (the section's ENDSEC), or npos
// when the section is read in one piece as the rest of the file is.
size_t ReadEntitiesInParts(std::string_view text, size_t from, DxfGroupFeed& feed, const SectionParts& section) {
    // Pieces below a megabyte gain less than their threads cost.
    constexpr size_t kMinPartBytes = size_t{1} << 20;
    constexpr unsigned kMaxParts = 8;
    if (section.parts == 1 || feed.m_bFailed || section.adapter.InBlock()) return std::string_view::npos;
    if (section.parts == 0 && (text.size() - from) / kMinPartBytes < 2) return std::string_view::npos;
    const std::optional<EntityRuns> runs = FindSelfContainedEntities(text, from);
    if (!runs) return std::string_view::npos;
    const size_t bytes = runs->end - from;
    size_t count = section.parts != 0
                       ? section.parts
                       : std::min<size_t>({platform::UsableProcessors(), kMaxParts, bytes / kMinPartBytes});
    count = std::min(count, runs->starts.size());
    if (count < 2) return std::string_view::npos;

    // Pieces of about equal size, each beginning at an entity.
    std::vector<size_t> bounds{0};
    for (size_t k = 1; k < count; ++k) {
        const size_t at = from + bytes * k / count;
        const size_t first = static_cast<size_t>(
            std::lower_bound(runs->starts.begin(), runs->starts.end(), at) - runs->starts.begin());
        if (first > bounds.back() && first < runs->starts.size()) bounds.push_back(first);
    }
    bounds.push_back(runs->starts.size());
    struct Part {
        DissectCadFile out;
        bool failed = false;
        bool paperFound = false;
        int entitiesSeen = 0;
        const char* badNumber = nullptr;
        int farDropped = 0;
    };
    std::vector<Part> parts(bounds.size() - 1);
    // The pieces share nothing of dxflib but the line counter its
    // readDxfGroups keeps in a static and never reads.
    platform::RunSideBySide(parts.size(), [&](size_t k) {
        Part& part = parts[k];
        auto dxf = std::make_unique<DL_Dxf>();
        CadDxfAdapter adapter(*dxf, part.out, section.skipHatch, section.paperSpace);
        adapter.TakeTextSettings(section.adapter);
        DxfGroupFeed pieceFeed(*dxf, adapter);
        pieceFeed.StartInSection("ENTITIES");
        const size_t begin = runs->starts[bounds[k]];
        const size_t end = bounds[k + 1] < runs->starts.size() ? runs->starts[bounds[k + 1]] : runs->end;
        ReadGroups(text.substr(begin, end - begin), pieceFeed);
        // The section's end completes the piece's last entity, as the next
        // piece's first entity does in one reading.
        pieceFeed.Take(0, "ENDSEC");
        pieceFeed.Finish();
        adapter.EndEntities();
        part.failed = pieceFeed.m_bFailed;
        part.paperFound = adapter.m_bPaperFound;
        part.entitiesSeen = adapter.m_iEntitiesSeen;
        part.badNumber = pieceFeed.m_pBadNumber;
        part.farDropped = pieceFeed.m_iFarDropped;
        if (pieceFeed.m_bOutOfMemory) (void)dxf.release();  // see ReadDxfBytes
    });
    feed.DropTaken();
    size_t added = 0;
    for (const Part& part : parts) {
        added += part.out.m_arrEntities.size();
        feed.m_bFailed = feed.m_bFailed || part.failed;
        section.adapter.m_bPaperFound = section.adapter.m_bPaperFound || part.paperFound;
        section.adapter.m_iEntitiesSeen += part.entitiesSeen;
        feed.TakeBadNumber(part.badNumber);
        feed.m_iFarDropped += part.farDropped;
    }
    std::vector<CAD_META>& entities = section.out.m_arrEntities;
    entities.reserve(entities.size() + added);
    for (Part& part : parts)
        for (CAD_META& meta : part.out.m_arrEntities) {
            meta.pEntity->id = section.out.NewId();
            entities.push_back(std::move(meta));
        }
    return runs->end;
}

// Hands the file's groups to the feed, up to its EOF group; with `parts`,
// the first ENTITIES section may be read side by side.
void ReadGroups(std::string_view text, DxfGroupFeed& feed, const SectionParts* parts) {
    size_t start = 0;
    size_t groupStart = 0;
    std::optional<int> code;
    while (start < text.size()) {
        const size_t lineStart = start;
        const std::string_view line = NextLine(text, start);
        if (!code) {
            groupStart = lineStart;
            code = DxfInt(line);
            continue;
        }
        const bool more = feed.Take(*code, AsCString(line));
        code.reset();
        if (!more) break;
        if (feed.m_bEntitiesBegun) {
            feed.m_bEntitiesBegun = false;
            if (parts)
                if (const size_t end = ReadEntitiesInParts(text, groupStart, feed, *parts); end != std::string_view::npos)
                    start = end;
        }
    }
    feed.Finish();
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Why a file with a number group holding more than a number is refused:
// the line (counted from 1) and, when it is short plain text, the value.
std::string BadNumberReason(std::string_view text, const char* at) {
    const size_t offset = static_cast<size_t>(at - text.data());
    const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
    size_t start = offset;
    const std::string_view value = TrimLine(AsCString(NextLine(text, start)));
    const bool plain = value.size() <= 40 && std::all_of(value.begin(), value.end(), [](char c) {
        return c >= 0x20 && c < 0x7F;
    });
    return "DXF图纸已损坏：第" + std::to_string(line) + "行的数值" + (plain ? "“" + std::string(value) + "”" : std::string()) +
           "不是有效的数字，无法读取";
}

bool ReadDxfBytes(std::string_view text, bool skipHatch, bool paperSpace, DissectCadFile& out,
                  unsigned parts) {
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
    if (text.substr(0, sizeof kBinaryDxfSentinel - 1) == kBinaryDxfSentinel)
        throw CadReadError("不支持二进制格式的DXF文件，请在CAD软件中将其另存为ASCII格式的DXF文件后再添加。");
    if (!LooksLikeAsciiDxf(text.substr(0, 4096)))
        throw CadReadError(Reason("文件不是有效的DXF图纸"));
    auto dxf = std::make_unique<DL_Dxf>();
    CadDxfAdapter adapter(*dxf, out, skipHatch, paperSpace);
    DxfGroupFeed feed(*dxf, adapter);
    const SectionParts section{adapter, out, skipHatch, paperSpace, parts};
    ReadGroups(text, feed, &section);
    if (feed.m_bOutOfMemory) {
        // dxflib frees its arrays before allocating new ones; when the
        // allocation throws it still points to the freed ones and its
        // destructor would free them again. Leaving it is the lesser harm
        // (with counts no larger than the values present it cannot happen
        // short of the file itself not fitting in memory).
        (void)dxf.release();
    }
    if (!feed.m_bEofSeen) {
        // A file cut short (an interrupted copy or download) would otherwise
        // become an empty or partial drawing without a word.
        out.Clear();
        throw CadReadError(Reason(feed.m_bEntitiesSeen
                                      ? "DXF图纸不完整：文件在结束标记（EOF）之前就结束了，可能已损坏或未完整复制，无法读取"
                                      : "DXF图纸不完整：文件在实体段（ENTITIES）之前就结束了，可能已损坏或未完整复制，无法读取"));
    }
    if (feed.m_pBadNumber) {
        out.Clear();
        throw CadReadError(Reason(BadNumberReason(text, feed.m_pBadNumber)));
    }
    if (feed.m_bFailed) {
        out.Clear();
        throw CadReadError(Reason("DXF图纸已损坏，无法读取"));
    }
    if (adapter.BlockLeftOpen()) {
        out.Clear();
        throw CadReadError(Reason("DXF图纸已损坏：图块“" + adapter.OpenBlockName() +
                                  "”的定义没有结束标记（ENDBLK），其后的图元无法读取"));
    }
    try {
        const bool paperFound = Finish(adapter, paperSpace, out, feed.m_iFarDropped);
        out.m_listBadSettings = std::move(feed.m_badSettings);
        return paperFound;
    } catch (...) {
        out.Clear();
        throw;
    }
}

}  // namespace

std::optional<double> ReadDxfNumber(std::string_view value) {
    if (value.empty() || value.size() > 64) return std::nullopt;
    // Every number of the file passes here: no heap copy.
    char s[65];
    std::replace_copy(value.begin(), value.end(), s, ',', '.');
    s[value.size()] = '\0';
    // A plain decimal (digits, one point, an exponent) is read by
    // from_chars, correctly rounded as strtod rounds it and several times
    // faster. It takes no '+' and no blanks, and stops short of a
    // hexadecimal number; a value out of range or not finite is left to
    // strtod, whose ERANGE value and infinity or nan the checks after
    // expect.
    const char* begin = s + (s[0] == '+' && (s[1] == '.' || (s[1] >= '0' && s[1] <= '9')) ? 1 : 0);
    double number = 0;
    const std::from_chars_result fast = std::from_chars(begin, s + value.size(), number);
    // A zero is taken only when its digits are all zeros, not an underflow ("1e-400").
    const auto zeroDigits = [&] {
        for (const char* c = begin; c != fast.ptr && *c != 'e' && *c != 'E'; ++c)
            if (*c >= '1' && *c <= '9') return false;
        return true;
    };
    if (fast.ec == std::errc() && fast.ptr == s + value.size() && std::isfinite(number) &&
        (number != 0 || zeroDigits()))
        return number;
    char* end = nullptr;
    number = std::strtod(s, &end);
    if (end != s + value.size()) return std::nullopt;
    return number;
}

bool ReadDxfText(std::string_view text, bool skipHatch, bool paperSpace, DissectCadFile& out, unsigned parts) {
    out.Clear();
    return ReadDxfBytes(text, skipHatch, paperSpace, out, parts);
}

bool ReadDxfFile(const std::string& path, bool skipHatch, bool paperSpace, DissectCadFile& out) {
    out.Clear();
    std::unique_ptr<EntityFileBytes> bytes;
    try {
        // Read once into memory of its own, whole: the pieces read it side by side.
        bytes = std::make_unique<EntityFileBytes>(std::filesystem::path(path));
    } catch (const std::filesystem::filesystem_error&) {
        throw CadReadError("无法打开图纸文件。");
    }
    const std::span<const std::uint8_t> text = bytes->Bytes();
    return ReadDxfBytes({reinterpret_cast<const char*>(text.data()), text.size()}, skipHatch, paperSpace, out, 0);
}

}  // namespace ordaline
