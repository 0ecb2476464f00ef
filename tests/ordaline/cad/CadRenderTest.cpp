// The renderer paints into an image; the tests read its pixels back: what
// lies on an entity is lit in its colour, what lies beside it keeps the
// background, and no drawing or view breaks the painting.
#include "support/BuildPaths.h"
#include "Ordaline/CadGeometry.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/CadRenderer.h"
#include "Ordaline/control/CadSnap.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace ordaline;

namespace {

// Two tests read from here: IndexGivesTheSamePicture opens one sample by name, and
// EveryDxfAtHandRenders walks the whole tree below it, so a .dxf placed anywhere under this folder
// joins that test by itself.
const fs::path kData = CAD_TEST_DATA_DIR;

// An ARGB image the renderer paints into.
class Canvas {
public:
    // Cairo clears a new ARGB32 image to zero, so a pixel nobody painted reads as black. A failed
    // creation yields no null pointer but an object in an error state, which Status() then
    // reports.
    Canvas(int w, int h) : m_w(w), m_h(h) {
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        m_cr = cairo_create(m_surface);
    }
    // The context holds its own reference to the surface, so the reference taken in the
    // constructor has to be released separately from the context.
    ~Canvas() {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    // Both pointers are released in the destructor, so a copied Canvas would release the same
    // cairo objects twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The pointer is lent: it dies with the Canvas, and a caller must not destroy it.
    cairo_t* cr() { return m_cr; }
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    // Returns the pixel as 0xRRGGBB, with row 0 at the top. Alpha is dropped, so an untouched
    // transparent pixel and an opaque black one both read 0, and a half-transparent red over
    // nothing reads as dark red because cairo stores premultiplied colours. The coordinates are
    // not checked: a caller has to stay within the width and height.
    std::uint32_t At(int x, int y) {
        // Cairo may hold back drawing until a flush, so the memory is only up to date after this
        // call.
        cairo_surface_flush(m_surface);
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        // The stride counts bytes, so the row offset is added while the pointer still points to
        // bytes; only then does x index whole 32-bit pixels.
        return reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride)[x] & 0xFFFFFF;
    }
    // Pixels in [x1, x2) × [y1, y2) that satisfy the test.
    int Count(int x1, int y1, int x2, int y2, const std::function<bool(std::uint32_t)>& test) {
        int n = 0;
        // The box is clipped to the image, which lets tests pass margins that run past an edge: an
        // x1 of -1 starts at column 0. An empty or inverted box counts nothing.
        for (int y = std::max(y1, 0); y < std::min(y2, m_h); ++y)
            for (int x = std::max(x1, 0); x < std::min(x2, m_w); ++x)
                if (test(At(x, y))) ++n;
        return n;
    }
    int CountNot(std::uint32_t rgb) { return Count(0, 0, m_w, m_h, [rgb](std::uint32_t c) { return c != rgb; }); }
    // An error in a cairo context is sticky and later drawing calls do nothing, so one check after
    // painting covers everything painted before it.
    cairo_status_t Status() const { return cairo_status(m_cr); }

private:
    int m_w, m_h;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// These return signed int so that Near can subtract channels; with unsigned values 0x10 - 0x20
// would wrap to a huge number instead of giving -16.
int R(std::uint32_t c) { return (c >> 16) & 0xFF; }
int G(std::uint32_t c) { return (c >> 8) & 0xFF; }
int B(std::uint32_t c) { return c & 0xFF; }

// Colours compared with a little room for antialiasing.
bool Near(std::uint32_t a, std::uint32_t b, int tol = 40) {
    // Each channel is judged on its own, not their sum: with the default room of 40, 0xE01010 is
    // near 0xFF0000 (differences 31, 16 and 16), while 0xC00000 is not (63 in red).
    return std::abs(R(a) - R(b)) <= tol && std::abs(G(a) - G(b)) <= tol && std::abs(B(a) - B(b)) <= tol;
}

// One drawing unit per pixel, the drawing's origin at the lower left corner.
ViewTransform View(int w, int h, double zoom = 1) {
    // The offsets keep their defaults; tests that look elsewhere set them afterwards. A drawing
    // point then lands at column x * zoom - m_dOffsetX and at row h - (y * zoom - m_dOffsetY), so
    // y grows upwards in the drawing and downwards in the image.
    ViewTransform v;
    v.m_iWidth = w;
    v.m_iHeight = h;
    v.m_dZoom = zoom;
    return v;
}

// Creates an entity of type T, gives it a fresh id from the drawing and appends it to the list,
// which may be the drawing's own or a block's. The body lives on the heap, so the returned
// reference stays good while the list grows and the tests can go on filling in fields.
template <class T>
T& Add(std::vector<CAD_META>& list, DissectCadFile& d) {
    auto e = std::make_unique<T>();
    e->id = d.NewId();
    // The reference has to be taken before the move, which leaves e empty.
    T& ref = *e;
    // The tag comes from the type itself, so it agrees with the body; code such as the text loop
    // in the large-plan test casts pEntity on the strength of iKind alone.
    list.push_back({T::kKind, std::move(e)});
    return ref;
}

// Shorthand for the drawing's top level; the other overload is for the entities of a block.
template <class T>
T& Add(DissectCadFile& d) {
    return Add<T>(d.m_arrEntities, d);
}

// Colour 1 is red, which is why tests that pass no colour look for red pixels.
CAD_LINE& Line(std::vector<CAD_META>& list, DissectCadFile& d, CadPoint a, CadPoint b, int color = 1) {
    CAD_LINE& l = Add<CAD_LINE>(list, d);
    l.ptBegin = a;
    l.ptEnd = b;
    l.iColor = color;
    l.strLayer = "0";
    return l;
}

// A trueColor of -1 means that the layer has none and its index counts; any RGB value given
// instead wins over the index. A test that wants the layer off or frozen sets that on the result.
CAD_LAYER Layer(const std::string& name, int color, std::int32_t trueColor = -1) {
    CAD_LAYER layer;
    layer.strName = name;
    layer.iColor = color;
    layer.iTrueColor = trueColor;
    return layer;
}

// The block is filed under its name, so a second call with the same name replaces the first block
// and leaves the earlier reference dangling. References find their block through LinkBlocks, which
// the tests call once the block and the INSERT both exist.
CAD_BLOCK& Block(DissectCadFile& d, const std::string& name) {
    auto block = std::make_unique<CAD_BLOCK>();
    block->strName = name;
    CAD_BLOCK& ref = *block;
    d.m_mapBlocks[name] = std::move(block);
    return ref;
}

// Each call uses a new renderer and no entity index, so nothing is carried over from an earlier
// paint. Tests about caches or the index call DrawBase themselves.
void Render(Canvas& c, DissectCadFile& d, const ViewTransform& v, BaseStyle style = {}) {
    CadRenderer r;
    r.DrawBase(c.cr(), d, v, style);
    // A fatal assertion leaves only the function it stands in: the calling test is marked as
    // failed but goes on to its pixel checks.
    ASSERT_EQ(c.Status(), CAIRO_STATUS_SUCCESS);
}

// A horizontal red line through pixel row 49 (drawing y 50.5) from x 20 to 180.
TEST(CadRender, LineLightsItsPixelsAndNothingBeside) {
    DissectCadFile d;
    // The half matters: y 50.5 in a window 100 high is 100 - 50.5 = 49.5, the middle of row 49, so
    // a stroke one pixel wide fills that row fully. At y 50 it would cover half of row 49 and half
    // of row 50 in a paler shade.
    Line(d.m_arrEntities, d, {20, 50.5}, {180, 50.5});
    d.ComputeExtents();
    Canvas c(200, 100);
    Render(c, d, View(200, 100));
    for (int x : {25, 100, 175}) EXPECT_TRUE(Near(c.At(x, 49), 0xFF0000)) << x;
    EXPECT_EQ(c.At(100, 45), 0x000000u);
    EXPECT_EQ(c.At(100, 53), 0x000000u);
    EXPECT_EQ(c.At(10, 49), 0x000000u);
    EXPECT_EQ(c.At(190, 49), 0x000000u);
    // Nothing lit off the line.
    EXPECT_EQ(c.Count(0, 0, 200, 47, [](std::uint32_t p) { return p != 0; }), 0);
    // This count and the one before it take in rows 0 to 46 and 52 to 99. Rows 47 to 51 belong to
    // neither, which leaves room for the stroke itself and its edges.
    EXPECT_EQ(c.Count(0, 52, 200, 100, [](std::uint32_t p) { return p != 0; }), 0);
}

// The colour of an entity: its own, its layer's, its block reference's; grey
// mode, layers switched off and white on a light background.
TEST(CadRender, ColoursLayersAndGreyMode) {
    struct Case {
        const char* name;
        int color;
        // -1 stands for no true colour, as in Layer.
        std::int32_t trueColor;
        bool inBlock;         // drawn through a block reference of colour 5 on layer "REF"
        const char* layer;
        BaseStyle style;
        std::uint32_t expected;  // at the line's pixels; background when not drawn
    };
    // In grey mode every line takes baseRgb, whatever its own colour: the two grey rows below
    // reach 0x8080C0 from colour 1 and from a by-block colour alike.
    BaseStyle grey;
    grey.grey = 1;
    grey.baseRgb = 0x8080C0;
    BaseStyle light;
    light.background = 0xFFFFFF;
    // Colour 256 means by layer and 0 by block. For example, the line on layer "0" inside the
    // block has colour 256, so it takes the layer of its reference, "REF", whose colour 2 is
    // yellow, and not the reference's own colour 5.
    const Case cases[] = {
        {"index", 1, -1, false, "L", {}, 0xFF0000},
        {"true colour", 1, 0x20C060, false, "L", {}, 0x20C060},
        {"by layer", 256, -1, false, "GREEN", {}, 0x00FF00},
        {"by layer, true-colour layer", 256, -1, false, "TRUE", {}, 0x336699},
        {"by layer, unknown layer is white", 256, -1, false, "NONE", {}, 0xFFFFFF},
        {"by block, top level is white", 0, -1, false, "L", {}, 0xFFFFFF},
        {"by block in a reference", 0, -1, true, "L", {}, 0x0000FF},
        {"layer 0 in a block takes the reference's layer", 256, -1, true, "0", {}, 0xFFFF00},
        {"layer off", 1, -1, false, "OFF", {}, 0x000000},
        {"layer frozen", 1, -1, false, "FROZEN", {}, 0x000000},
        {"layer off inside a block", 1, -1, true, "OFF", {}, 0x000000},
        {"grey mode", 1, -1, false, "L", grey, 0x8080C0},
        {"grey mode by block", 0, -1, true, "L", grey, 0x8080C0},
        {"white turns black on a light background", 7, -1, false, "L", light, 0x000000},
        {"red stays red on a light background", 1, -1, false, "L", light, 0xFF0000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DissectCadFile d;
        // Neither "L" nor "NONE" is entered here. The rows on "L" still expect a visible line, so
        // a layer the drawing does not know counts as switched on.
        d.m_mapLayers["GREEN"] = Layer("GREEN", 3);
        d.m_mapLayers["TRUE"] = Layer("TRUE", 1, 0x336699);
        d.m_mapLayers["REF"] = Layer("REF", 2);
        d.m_mapLayers["OFF"] = Layer("OFF", 1);
        d.m_mapLayers["OFF"].bOn = 0;
        d.m_mapLayers["FROZEN"] = Layer("FROZEN", 1);
        d.m_mapLayers["FROZEN"].bFrozen = 1;
        std::vector<CAD_META>* list = &d.m_arrEntities;
        // The reference keeps its default place, so the line inside the block falls on the same
        // pixels as one at the top level, and one set of checks serves both.
        if (k.inBlock) {
            CAD_BLOCK& b = Block(d, "B");
            list = &b.listEntities;
            CAD_INSERT& ins = Add<CAD_INSERT>(d);
            ins.strBlockName = "B";
            ins.iColor = 5;
            ins.strLayer = "REF";
            // The line joins the block only after this call and is still expected in the picture:
            // linking ties the reference to the block itself, whose list is read when painting.
            d.LinkBlocks();
        }
        CAD_LINE& l = Line(*list, d, {20, 50.5}, {180, 50.5}, k.color);
        l.iTrueColor = k.trueColor;
        l.strLayer = k.layer;
        d.ComputeExtents();
        Canvas c(200, 100);
        Render(c, d, View(200, 100), k.style);
        const std::uint32_t background = k.style.background;
        EXPECT_TRUE(Near(c.At(100, 49), k.expected, 8)) << std::hex << c.At(100, 49);
        // The canvas starts out as zero, so on the light style this passes only if DrawBase has
        // painted the background itself.
        EXPECT_EQ(c.At(100, 40), background);
    }
}

TEST(CadRender, AciPaletteIsAutoCads) {
    EXPECT_EQ(AciRgb(1), 0xFF0000u);
    EXPECT_EQ(AciRgb(2), 0xFFFF00u);
    EXPECT_EQ(AciRgb(3), 0x00FF00u);
    EXPECT_EQ(AciRgb(4), 0x00FFFFu);
    EXPECT_EQ(AciRgb(5), 0x0000FFu);
    EXPECT_EQ(AciRgb(6), 0xFF00FFu);
    EXPECT_EQ(AciRgb(7), 0xFFFFFFu);
    EXPECT_EQ(AciRgb(8), 0x808080u);
    EXPECT_EQ(AciRgb(9), 0xC0C0C0u);
    // From 10 on, each step of ten turns the hue by 15 degrees, and the last digit picks a shade.
    // So 20 is red turned by 15 degrees, with green at 255 * 15 / 60 = 63 (0x3F); 11 is the pale
    // form of 10, and 12 the same hue at four fifths, 255 * 0.8 = 204 (0xCC).
    EXPECT_EQ(AciRgb(10), 0xFF0000u);
    EXPECT_EQ(AciRgb(11), 0xFF7F7Fu);
    EXPECT_EQ(AciRgb(12), 0xCC0000u);
    EXPECT_EQ(AciRgb(20), 0xFF3F00u);
    EXPECT_EQ(AciRgb(30), 0xFF7F00u);
    EXPECT_EQ(AciRgb(40), 0xFFBF00u);
    EXPECT_EQ(AciRgb(50), 0xFFFF00u);
    EXPECT_EQ(AciRgb(90), 0x00FF00u);
    EXPECT_EQ(AciRgb(130), 0x00FFFFu);
    EXPECT_EQ(AciRgb(170), 0x0000FFu);
    EXPECT_EQ(AciRgb(250), 0x333333u);
    EXPECT_EQ(AciRgb(254), 0xBEBEBEu);
    EXPECT_EQ(AciRgb(255), 0xFFFFFFu);
    EXPECT_EQ(AciRgb(-3), 0x00FF00u);  // a layer switched off keeps its colour

    DissectCadFile d;
    // A negative index is a layer switched off; its colour is the absolute value, here 4, cyan.
    d.m_mapLayers["A"] = Layer("A", -4);
    CAD_LINE l;
    l.strLayer = "a";  // layer names compare without case
    l.iColor = 256;
    // The last two arguments describe the surrounding block reference: its colour, used for
    // by-block entities, and its layer, used for entities on layer "0". With an empty layer name
    // the entity's own layer decides.
    EXPECT_EQ(EntityRgb(l, d, 0x123456, ""), 0x00FFFFu);
    l.strLayer = "0";
    EXPECT_EQ(EntityRgb(l, d, 0x123456, "A"), 0x00FFFFu);
    l.iColor = 0;
    EXPECT_EQ(EntityRgb(l, d, 0x123456, "A"), 0x123456u);
    l.iTrueColor = 0xABCDEF;
    // The colour index is still 0, by block, at this point, so the entity's true colour comes
    // before the reference's colour.
    EXPECT_EQ(EntityRgb(l, d, 0x123456, "A"), 0xABCDEFu);
}

// A text lights pixels, all of them inside the box MeasureText gives.
TEST(CadRender, TextPaintsInsideItsMeasuredBox) {
    struct Case {
        const char* name;
        bool mtext;
        // The justifications are used by single-line texts and the attachment by multi-line ones;
        // each row fills the fields of the other kind with neutral values. Horizontal 3 and 5 are
        // aligned and fit, and attachments count from 1 at the top left over 5 in the middle to 9
        // at the bottom right.
        int hJust, vJust;
        double angle;
        int attachment;
    };
    const Case cases[] = {
        {"left baseline", false, 0, 0, 0, 1},   {"centre middle", false, 1, 2, 0, 1},
        {"right top", false, 2, 3, 0, 1},       {"rotated", false, 0, 0, 30, 1},
        {"aligned", false, 3, 0, 0, 1},         {"fit", false, 5, 0, 0, 1},
        {"multi-line top left", true, 0, 0, 0, 1}, {"multi-line middle centre", true, 0, 0, 0, 5},
        {"multi-line bottom right, rotated", true, 0, 0, 15, 9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DissectCadFile d;
        CadPoint corners[4];
        if (k.mtext) {
            CAD_MTEXT& t = Add<CAD_MTEXT>(d);
            t.strText = "多行文字 wraps to\nits width 第二段";
            t.dbHeight = 14;
            t.dbWidth = 150;
            t.ptInsert = {200, 150};
            t.dbAngle = k.angle;
            t.iAttachment = k.attachment;
            t.iColor = 2;
            // Besides the four corners, MeasureText sets the box x1 to y2 on the entity, which the
            // checks read next.
            MeasureText(t, corners);
            // The limit is 14 * 2.5 = 35 units, more than a single level line of height 14 takes
            // up.
            EXPECT_GT(t.y2 - t.y1, 14 * 2.5) << "wrapped or broken into lines";
        } else {
            CAD_TEXT& t = Add<CAD_TEXT>(d);
            t.strText = "测试 Text 123";
            t.dbHeight = 20;
            t.ptInsert = {150, 150};
            // Aligned and fit texts are stretched between two points, here 180 units apart; for
            // the other justifications the second point falls together with the first.
            t.ptAlign = k.hJust == 3 || k.hJust == 5 ? CadPoint{330, 150} : t.ptInsert;
            t.iHJust = k.hJust;
            t.iVJust = k.vJust;
            t.dbAngle = k.angle;
            t.iColor = 2;
            MeasureText(t, corners);
            if (k.hJust == 3 || k.hJust == 5) {
                // Corners 0 and 1 are the ends of the text's lower edge, so they have to meet the
                // two given points; the room of 3 units allows for space beside the outer glyphs.
                EXPECT_NEAR(corners[0].x, 150, 3);
                EXPECT_NEAR(corners[1].x, 330, 3);
            }
        }
        const CAD_ENTITY& e = *d.m_arrEntities.back().pEntity;
        EXPECT_LT(e.x1, e.x2);
        EXPECT_LT(e.y1, e.y2);
        Canvas c(400, 300);
        Render(c, d, View(400, 300));
        const auto lit = [](std::uint32_t p) { return p != 0; };
        // The box is turned over for the image: its upper edge y2 becomes the first row, 300 - y2.
        // Count excludes its end, hence the + 1: with x2 at 210.4 the cast gives 210, and column
        // 210 is still counted.
        const int inside = c.Count(static_cast<int>(e.x1), static_cast<int>(300 - e.y2), static_cast<int>(e.x2) + 1,
                                   static_cast<int>(300 - e.y1) + 1, lit);
        EXPECT_GT(inside, 100);
        // If the count over the whole image equals the count inside the box, no pixel lies outside
        // it.
        EXPECT_EQ(c.CountNot(0), inside) << "pixels outside the measured box";
    }
}

// Backward (2) and upside-down (4) texts, as exploding a mirrored block
// leaves them, are mirrored about their insertion point in their own frame.
TEST(CadRender, MirroredTextsLieOnTheOtherSideOfTheirPoint) {
    // The flags are bits, so 6 is a text both backward and upside down, and it has to pass both of
    // the mirrored checks below.
    for (int flags : {0, 2, 4, 6}) {
        SCOPED_TRACE(flags);
        DissectCadFile d;
        CAD_TEXT& t = Add<CAD_TEXT>(d);
        t.strText = "测试 Text";
        t.dbHeight = 20;
        t.ptInsert = t.ptAlign = {200, 150};
        t.iGenerationFlags = flags;
        t.iColor = 2;
        CadPoint corners[4];
        MeasureText(t, corners);
        // An unmirrored text starts at x 200 and runs to the right; mirrored, it runs to the left
        // and its right edge takes the place of the left one. One unit is allowed for a glyph that
        // reaches over its starting point.
        if (flags & 2)
            EXPECT_LE(t.x2, 200 + 1);
        else
            EXPECT_GE(t.x1, 200 - 1);
        if (flags & 4)
            EXPECT_LE(t.y2, 150 + 8);  // the descent lies above the point then
        else
            EXPECT_GE(t.y1, 150 - 8);
        Canvas c(400, 300);
        Render(c, d, View(400, 300));
        const auto lit = [](std::uint32_t p) { return p != 0; };
        const int inside = c.Count(static_cast<int>(t.x1), static_cast<int>(300 - t.y2), static_cast<int>(t.x2) + 1,
                                   static_cast<int>(300 - t.y1) + 1, lit);
        EXPECT_GT(inside, 100);
        EXPECT_EQ(c.CountNot(0), inside) << "pixels outside the measured box";
    }
}

// A text's layout is kept between paints and made again when its text
// changes; a text too low to read (under four pixels) is a stroke inside its
// box, one or two rows high.
TEST(CadRender, TextLayoutsFollowChangesAndTinyTextsAreStrokes) {
    DissectCadFile d;
    CAD_TEXT& t = Add<CAD_TEXT>(d);
    t.strText = "AB";
    t.dbHeight = 20;
    t.ptInsert = {10, 40};
    t.iColor = 3;
    d.ComputeExtents();
    // One renderer for the whole test: Render would make a new one each time, and a stale layout
    // could never show.
    CadRenderer r;
    // Gives -1 for a blank canvas, so an empty first picture is still comparable.
    const auto rightmost = [](Canvas& c) {
        int right = -1;
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x)
                if (c.At(x, y) != 0) right = std::max(right, x);
        return right;
    };
    Canvas first(300, 100);
    r.DrawBase(first.cr(), d, View(300, 100), BaseStyle{});
    // The entity and its id stay the same and only the string changes, so a layout looked up by
    // the entity alone would paint "AB" again.
    t.strText = "ABABABAB";
    d.ComputeExtents();
    Canvas second(300, 100);
    r.DrawBase(second.cr(), d, View(300, 100), BaseStyle{});
    // Six more letters at a height of 20 need well over 60 pixels, far more than rounding could
    // add.
    EXPECT_GT(rightmost(second), rightmost(first) + 60);

    // At zoom 1 the heights are also pixels, so both lie under the limit of four.
    for (const double height : {1.5, 3.5}) {
        SCOPED_TRACE(height);
        t.dbHeight = height;
        CadPoint corners[4];
        MeasureText(t, corners);
        Canvas tiny(300, 100);
        r.DrawBase(tiny.cr(), d, View(300, 100), BaseStyle{});
        const int lit = tiny.CountNot(0);
        EXPECT_GT(lit, 3);
        EXPECT_EQ(tiny.Count(static_cast<int>(t.x1) - 1, static_cast<int>(100 - t.y2) - 1, static_cast<int>(t.x2) + 2,
                             static_cast<int>(100 - t.y1) + 2, [](std::uint32_t p) { return p != 0; }),
                  lit);
        int rows = 0;
        // The comparison adds 1 for each row with any lit pixel, so rows is the height of the
        // stroke, whatever its length.
        for (int y = 0; y < 100; ++y) rows += tiny.Count(0, y, 300, y + 1, [](std::uint32_t p) { return p != 0; }) > 0;
        EXPECT_LE(rows, 2);
    }
}

// Lines and curves a few pixels across are drawn as whole pixels of their
// colour along their outline, inside their box; larger ones stay smooth
// (antialiased shades at their edges).
TEST(CadRender, SmallLinesAndCurvesAreWholePixels) {
    struct Case {
        const char* what;
        double size;  // pixels across
        bool whole;
    };
    const Case cases[] = {{"a small circle", 3, true}, {"a small arc", 3.5, true}, {"a small slanted line", 3, true},
                          {"a small bulged polyline", 3.5, true}, {"a circle", 24, false}, {"a slanted line", 24, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DissectCadFile d;
        // The fractions keep the shapes off the pixel grid. On whole coordinates a smooth stroke
        // could happen to fill whole pixels, and the two ways of drawing would look alike.
        const CadPoint c{20.3, 20.6};
        const std::string what = k.what;
        if (what.find("circle") != std::string::npos) {
            CAD_CIRCLE& e = Add<CAD_CIRCLE>(d);
            e.ptCenter = c;
            e.dbRadius = k.size / 2;
            e.iColor = 3;
        } else if (what.find("arc") != std::string::npos) {
            CAD_ARC& e = Add<CAD_ARC>(d);
            e.ptCenter = c;
            e.dbRadius = k.size / 2;
            // Degrees, counter-clockwise: from 10 to 250 is a sweep of 240.
            e.dbStartAngle = 10;
            e.dbEndAngle = 250;
            e.iColor = 3;
        } else if (what.find("line") != std::string::npos) {
            Line(d.m_arrEntities, d, c, {c.x + k.size, c.y + k.size * 0.6}, 3);
        } else {
            CAD_LWPOLYLINE& e = Add<CAD_LWPOLYLINE>(d);
            e.listPoints = {{c.x, c.y, 0.8}, {c.x + k.size, c.y}, {c.x + k.size, c.y + k.size / 2}};
            e.iColor = 3;
        }
        for (CAD_META& meta : d.m_arrEntities) meta.pEntity->strLayer = "0";
        // Fills in the entity's box, which is read below as x1 to y2.
        d.ComputeExtents();
        Canvas canvas(60, 60);
        Render(canvas, d, View(60, 60));
        const CAD_ENTITY& e = *d.m_arrEntities.front().pEntity;
        const int lit = canvas.CountNot(0);
        // Compares for the exact colour, without the room Near gives: a pixel blended with the
        // background even slightly is lit but not green.
        const int green = canvas.Count(0, 0, 60, 60, [](std::uint32_t p) { return p == 0x00FF00; });
        EXPECT_GT(lit, 3);
        // The box is rounded outwards and then widened by one pixel, since a stroke reaches half
        // its width beyond the outline it follows.
        EXPECT_EQ(canvas.Count(static_cast<int>(std::floor(e.x1)) - 1, static_cast<int>(std::floor(60 - e.y2)) - 1,
                               static_cast<int>(std::ceil(e.x2)) + 1, static_cast<int>(std::ceil(60 - e.y1)) + 1,
                               [](std::uint32_t p) { return p != 0; }),
                  lit)
            << "pixels outside the box";
        // In the whole-pixel cases every lit pixel is pure green, so the counts agree; a smooth
        // outline has mixed shades and fewer pure ones.
        if (k.whole) EXPECT_EQ(green, lit) << "shades of antialiasing";
        else EXPECT_LT(green, lit) << "no antialiasing";
    }
}

// An INSERT with a 3 × 2 array draws each cell; a cell's block is a small
// filled square, and the space between cells stays empty.
TEST(CadRender, InsertArrayDrawsEveryCell) {
    DissectCadFile d;
    CAD_BLOCK& b = Block(d, "SQ");
    // The base point is what lands on the insertion point: the square from 100 to 110 moves by -80
    // and fills 20 to 30 in the first cell.
    b.basePoint = {100, 100};
    CAD_SOLID& s = Add<CAD_SOLID>(b.listEntities, d);
    s.pt[0] = {100, 100};
    s.pt[1] = {110, 100};
    s.pt[2] = {100, 110};
    s.pt[3] = {110, 110};  // crossed: 1, 2, 4, 3 make the square
    // By block, so the square takes the colour 3 of its reference and is green.
    s.iColor = 0;
    CAD_INSERT& ins = Add<CAD_INSERT>(d);
    ins.strBlockName = "SQ";
    ins.ptInsert = {20, 20};
    ins.iCols = 3;
    ins.iRows = 2;
    ins.dbColSpacing = 50;
    ins.dbRowSpacing = 40;
    ins.iColor = 3;
    d.LinkBlocks();
    d.ComputeExtents();
    Canvas c(200, 120);
    Render(c, d, View(200, 120));
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 2; ++row) {
            // The centre of each cell: column 1, row 1 lies at x 75 and y 65, which is image row
            // 55. Twenty to the right, at 95, lies the gap between the cells at 70 to 80 and 120
            // to 130.
            const int x = 25 + 50 * col, y = 120 - (25 + 40 * row);
            EXPECT_EQ(c.At(x, y), 0x00FF00u) << col << "," << row;
            EXPECT_EQ(c.At(x + 20, y), 0u) << col << "," << row;
        }
    EXPECT_EQ(c.At(25 + 150, 120 - 25), 0u) << "no fourth column";

    // Far in, only the visible cell is visited, and it is still drawn.
    ViewTransform v = View(200, 120, 20);
    v.m_dOffsetX = 125 * 20 - 100;  // the middle cell of the first row in the middle
    // Puts drawing y 25 at row 120 - (25 * 20 - 440) = 60, the middle of the window.
    v.m_dOffsetY = 25 * 20 - 60;
    Canvas far(200, 120);
    Render(far, d, v);
    EXPECT_EQ(far.At(100, 60), 0x00FF00u);
}

// Nested references inherit colour and layer level by level; a cycle of
// blocks ends at the depth limit.
TEST(CadRender, NestedBlocksAndCycles) {
    DissectCadFile d;
    CAD_BLOCK& inner = Block(d, "IN");
    Line(inner.listEntities, d, {0, 0.5}, {40, 0.5}, 0);  // by block
    CAD_BLOCK& outer = Block(d, "OUT");
    // Three levels have to be resolved for the line: its own colour is by block, so is this
    // reference's, and only the top one has a real colour, 6, magenta.
    CAD_INSERT& mid = Add<CAD_INSERT>(outer.listEntities, d);
    mid.strBlockName = "IN";
    mid.iColor = 0;  // by block again: the outer reference's colour
    mid.ptInsert = {0, 10};
    CAD_INSERT& self = Add<CAD_INSERT>(outer.listEntities, d);
    self.strBlockName = "OUT";  // a cycle
    self.ptInsert = {1, 1};
    CAD_INSERT& top = Add<CAD_INSERT>(d);
    top.strBlockName = "OUT";
    top.ptInsert = {10, 10};
    top.iColor = 6;
    d.LinkBlocks();
    d.ComputeExtents();
    Canvas c(100, 100);
    Render(c, d, View(100, 100));
    // The offsets add up: 10 from the top reference, 10 from the middle one and 0.5 in the line
    // give y 20.5, which is row 79.
    EXPECT_TRUE(Near(c.At(20, 100 - 21), 0xFF00FF, 8)) << std::hex << c.At(20, 79);
    // Drawn once more inside itself with its offset of (1, 1), the block would put the line at y
    // 21.5, in this row 78.
    EXPECT_EQ(c.At(21, 100 - 22), 0u) << "the block is not drawn inside itself";

    // Forty blocks, each holding two references of the next in one place:
    // 2^40 paths down. The paint ends, and what lies outside the blocks is drawn.
    DissectCadFile deep;
    for (int level = 0; level < 40; ++level) {
        CAD_BLOCK& b = Block(deep, "L" + std::to_string(level));
        Line(b.listEntities, deep, {0, 0.5}, {30, 0.5}, 3);
        // The last block holds no references, so the chain ends at L39. No insertion point is set,
        // so all copies fall on the same pixels and the number of paths shows only in the time
        // taken.
        if (level + 1 < 40)
            for (int copy = 0; copy < 2; ++copy) Add<CAD_INSERT>(b.listEntities, deep).strBlockName = "L" + std::to_string(level + 1);
    }
    Add<CAD_INSERT>(deep).strBlockName = "L0";
    // Added last and outside the blocks: if the nested blocks used up the whole paint, this line
    // would be missing.
    Line(deep.m_arrEntities, deep, {10, 50.5}, {90, 50.5}, 1);
    deep.LinkBlocks();
    deep.ComputeExtents();
    Canvas p(100, 100);
    const auto start = std::chrono::steady_clock::now();
    Render(p, deep, View(100, 100));
    // A painter that followed every path would not come to an end in any useful time, so even a
    // generous limit tells the two apart.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_TRUE(Near(p.At(15, 100 - 1), 0x00FF00, 8));
    EXPECT_TRUE(Near(p.At(50, 49), 0xFF0000, 8));
}

// A solid hatch is filled even-odd over all its loops: the hole stays empty.
// A pattern hatch is a faint fill with its boundary.
TEST(CadRender, HatchHolesStayOpen) {
    // Builds a loop from one edge of type 0, a run of vertices. The first corner is not repeated
    // at the end; the loop is closed by the painter.
    const auto square = [](double x1, double y1, double x2, double y2) {
        CAD_HATCH_LOOP loop;
        CAD_HATCH_EDGE e;
        e.iType = 0;
        e.listVertices = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
        loop.listEdges.push_back(e);
        return loop;
    };
    for (int solid : {1, 0}) {
        SCOPED_TRACE(solid ? "solid" : "pattern");
        DissectCadFile d;
        CAD_HATCH& h = Add<CAD_HATCH>(d);
        h.bSolid = solid;
        h.strPattern = solid ? "SOLID" : "ANSI31";
        h.iColor = 1;
        h.listLoops = {square(20, 20, 80, 80), square(40, 40, 60, 60)};
        d.ComputeExtents();
        Canvas c(100, 100);
        Render(c, d, View(100, 100));
        // The ring pixel lies inside the outer square only, a count of one, so it is filled. The
        // hole lies inside both squares, a count of two, and stays empty by the even-odd rule.
        const std::uint32_t ring = c.At(30, 70), hole = c.At(50, 50);
        EXPECT_EQ(hole, 0u);
        EXPECT_EQ(c.At(10, 10), 0u);
        if (solid) EXPECT_EQ(ring, 0xFF0000u);
        else {
            EXPECT_GT(R(ring), 0);
            EXPECT_LT(R(ring), 128) << "a light fill";
            // The edge at x 20 is the border between columns 19 and 20, so a stroke one pixel wide
            // covers only half of each; hence the wide room of 130.
            EXPECT_TRUE(Near(c.At(20, 50), 0xFF0000, 130)) << "the boundary";
        }
    }
}

// Every kind draws something where it lies; damaged entities are skipped
// and what follows them is still drawn.
TEST(CadRender, EveryKindAndDamagedEntities) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    DissectCadFile d;
    CAD_ARC& arc = Add<CAD_ARC>(d);
    arc.ptCenter = {50, 50};
    arc.dbRadius = 30;
    arc.dbStartAngle = 0;
    arc.dbEndAngle = 90;
    arc.iColor = 1;
    CAD_CIRCLE& circle = Add<CAD_CIRCLE>(d);
    circle.ptCenter = {150, 50};
    circle.dbRadius = 30;
    circle.iColor = 1;
    CAD_ELLIPSE& el = Add<CAD_ELLIPSE>(d);
    el.ptCenter = {250, 50};
    el.ptMajor = {40, 0};
    // The minor half-axis is 40 * 0.5 = 20, so the ellipse spans 210 to 290 across and 30 to 70
    // up, just inside the box counted below.
    el.dbRatio = 0.5;
    el.iColor = 1;
    CAD_LWPOLYLINE& poly = Add<CAD_LWPOLYLINE>(d);
    poly.listPoints = {{320, 60, 1}, {380, 60, 0}};  // bulge 1: a half circle counter-clockwise, below the chord
    poly.iColor = 1;
    CAD_LWPOLYLINE& wide = Add<CAD_LWPOLYLINE>(d);
    wide.listPoints = {{20, 150}, {180, 150}};
    wide.dbWidth = 10;
    wide.iColor = 1;
    CAD_SPLINE& spline = Add<CAD_SPLINE>(d);
    spline.iDegree = 2;
    spline.listControlPoints = {{220, 120}, {260, 190}, {300, 120}};
    // Three control points of degree 2 need 3 + 2 + 1 = 6 knots. With the end knots repeated three
    // times the curve starts and ends on the outer points, and it peaks at (120 + 2 * 190 + 120) /
    // 4 = 155.
    spline.listKnots = {0, 0, 0, 1, 1, 1};
    spline.iColor = 1;
    // Damaged ones.
    Line(d.m_arrEntities, d, {nan, 0}, {10, 10});
    Line(d.m_arrEntities, d, {0, inf}, {10, 10});
    CAD_CIRCLE& badCircle = Add<CAD_CIRCLE>(d);
    badCircle.ptCenter = {100, 100};
    badCircle.dbRadius = nan;
    CAD_TEXT& badText = Add<CAD_TEXT>(d);
    // The bytes 0xFF and 0xFE cannot occur in UTF-8. Unlike the other damaged entities this text
    // is not skipped: the last check expects it to light pixels in spite of its bytes and its NaN
    // width factor.
    badText.strText = std::string("bad \xff\xfe utf-8");
    badText.dbHeight = 12;
    badText.dbWidthFactor = nan;
    badText.ptInsert = {320, 150};
    CAD_INSERT& noBlock = Add<CAD_INSERT>(d);
    noBlock.strBlockName = "MISSING";
    CAD_HATCH& emptyHatch = Add<CAD_HATCH>(d);
    emptyHatch.bSolid = 1;
    // Two loops without any edge: there is no first vertex to start a path from.
    emptyHatch.listLoops.resize(2);
    CAD_SOLID& badSolid = Add<CAD_SOLID>(d);
    badSolid.pt[2] = {nan, nan};
    // The tag says line but there is no body, so whatever walks the list, the extents as well as
    // the painting, has to test the pointer before using it.
    d.m_arrEntities.push_back({CAD_KIND_LINE, nullptr});  // a kind without a body
    // Drawn after the damaged ones.
    Line(d.m_arrEntities, d, {20, 190.5}, {180, 190.5}, 3);
    d.ComputeExtents();

    Canvas c(400, 200);
    Render(c, d, View(400, 200));
    const auto red = [](std::uint32_t p) { return R(p) > 100 && G(p) < 60; };
    EXPECT_GT(c.Count(50, 200 - 85, 85, 200 - 45, red), 20) << "arc";
    // A quarter from 0 to 90 degrees about (50, 50) stays at x 50 and beyond; pixels to the left
    // would mean the arc was swept too far.
    EXPECT_EQ(c.Count(15, 200 - 85, 50, 200 - 15, red), 0) << "arc's missing quarters";
    EXPECT_GT(c.Count(115, 200 - 85, 185, 200 - 15, red), 100) << "circle";
    EXPECT_GT(c.Count(205, 200 - 75, 295, 200 - 25, red), 100) << "ellipse";
    EXPECT_GT(c.Count(315, 200 - 58, 385, 200 - 25, red), 60) << "bulged polyline";
    EXPECT_EQ(c.Count(315, 200 - 100, 385, 200 - 62, red), 0) << "nothing above the chord";
    // A single column is counted over the line's height: width 10 about y 150 covers 145 to 155,
    // ten rows, of which one may be lost at the edges.
    EXPECT_GE(c.Count(100, 200 - 156, 101, 200 - 144, red), 9) << "width of a wide polyline";
    EXPECT_GT(c.Count(220, 200 - 160, 300, 200 - 115, red), 50) << "spline";
    EXPECT_TRUE(Near(c.At(100, 9), 0x00FF00)) << "the line after the damaged entities";
    EXPECT_GT(c.Count(318, 200 - 170, 400, 200 - 140, [](std::uint32_t p) { return p != 0; }), 10) << "bad text";
}

// Extreme zoom and coordinates: the paint ends, nothing outside the entity
// is lit, and a line through the window is still drawn where it belongs.
TEST(CadRender, ExtremeZoomAndHugeCoordinates) {
    DissectCadFile d;
    Line(d.m_arrEntities, d, {-1e6, 0}, {1e6, 0});
    CAD_CIRCLE& circle = Add<CAD_CIRCLE>(d);
    circle.ptCenter = {0, 0};
    circle.dbRadius = 1;
    circle.iColor = 3;
    CAD_TEXT& t = Add<CAD_TEXT>(d);
    t.strText = "大";
    t.dbHeight = 1;
    t.ptInsert = {-0.4, -0.4};
    t.iColor = 5;
    CAD_INSERT& ins = Add<CAD_INSERT>(d);
    CAD_BLOCK& b = Block(d, "B");
    Line(b.listEntities, d, {0, -1}, {0, 1});
    ins.strBlockName = "B";
    ins.ptInsert = {0.0005, 0};  // no cell on the circle's rightmost point
    // With the rows this makes 10^10 cells, too many to walk one by one within the time limit
    // below; a painter has to work out from the spacing which cells the window can show.
    ins.iCols = 100000;
    ins.iRows = 100000;
    ins.dbColSpacing = 1e-3;
    ins.dbRowSpacing = 1e-3;
    Line(d.m_arrEntities, d, {1e300, -1e300}, {-1e300, 1e300});
    // Each end fits a double, but their distance, 3.4e308, is above the largest double of about
    // 1.8e308 and becomes infinite, so any length or direction taken from it is useless.
    Line(d.m_arrEntities, d, {1.7e308, 0}, {-1.7e308, 0});
    d.LinkBlocks();
    d.ComputeExtents();

    struct Case {
        double zoom;
        CadPoint centre;
    };
    const Case cases[] = {{1e8, {0, 0}}, {1e8, {1, 0}}, {1e8, {0.3, 0.3}}, {1e9, {0.70710678, 0.70710678}},
                          {1e-9, {0, 0}}, {1e6, {1e6, 0}}, {1, {1e300, -1e300}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.zoom);
        ViewTransform v = View(320, 200, k.zoom);
        // Brings the chosen centre to the middle of the window, column 160 and row 100.
        v.m_dOffsetX = k.centre.x * k.zoom - 160;
        v.m_dOffsetY = k.centre.y * k.zoom - 100;
        Canvas c(320, 200);
        const auto start = std::chrono::steady_clock::now();
        Render(c, d, v);
        // These views are checked for an end in time and, through Render, for a context without
        // errors; the pixels are checked in one view further down.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
    // Far in on the circle's rightmost point: its edge is a vertical line
    // through the middle of the window; left of it the inside is empty.
    ViewTransform v = View(320, 200, 1e8);
    v.m_dOffsetX = 1 * 1e8 - 160;
    v.m_dOffsetY = 0 * 1e8 - 100;
    Canvas c(320, 200);
    Render(c, d, v);
    const auto green = [](std::uint32_t p) { return G(p) > 100 && R(p) < 60; };
    // At this zoom the radius is 1e8 pixels, so 100 rows away from the middle the rim has bent by
    // only 100 * 100 / 2e8 = 0.00005 pixels and is straight to the eye. It has to light at least
    // most of the 200 rows around column 160.
    EXPECT_GT(c.Count(158, 0, 162, 200, green), 150);
    EXPECT_EQ(c.Count(0, 0, 150, 200, green), 0);
    EXPECT_EQ(c.Count(170, 0, 320, 200, green), 0);
}

// A picture lies with its lower left corner at the origin, one unit per
// pixel; its decoded pixels are kept, so a second paint needs no file.
TEST(CadRender, PictureIsDrawnAndCached) {
    // The process id in the name keeps test runs at the same time out of each other's files.
    const fs::path folder = fs::temp_directory_path() / ("cad_render_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 20);
        cairo_t* cr = cairo_create(img);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, 40, 10);  // the upper half red
        cairo_fill(cr);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(img, (folder / "pic.png").c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(img);
    }
    // The same picture beside the folder, where a relative name must not reach.
    const fs::path outside = folder.parent_path() / (folder.filename().string() + "_outside.png");
    fs::copy_file(folder / "pic.png", outside, fs::copy_options::overwrite_existing);
    DissectCadFile d;
    CAD_PICTURE& p = Add<CAD_PICTURE>(d);
    p.iWidth = 40;
    p.iHeight = 20;
    p.strFileName = "pic.png";
    d.ComputeExtents();
    BaseStyle style;
    style.pictureFolder = folder.string();
    // The same renderer serves every paint up to ClearCaches, since the decoded pixels are kept in
    // it.
    CadRenderer r;
    ViewTransform v = View(100, 100, 2);  // two pixels per picture pixel
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Canvas c(100, 100);
        r.DrawBase(c.cr(), d, v, style);
        EXPECT_EQ(c.At(10, 100 - 30), 0xFF0000u);  // drawing (5, 15): upper half
        EXPECT_EQ(c.At(10, 100 - 10), 0x0000FFu);  // drawing (5, 5): lower half
        EXPECT_EQ(c.At(90, 100 - 10), 0u);         // right of the picture
        EXPECT_EQ(c.At(10, 100 - 50), 0u);         // above it
        // Removed after the first pass, so the second one can only draw from the kept pixels. On
        // the second pass there is nothing left to remove, which fs::remove accepts without an
        // error.
        fs::remove(folder / "pic.png");
    }
    // Grey mode keeps the lightness, not the colour.
    style.grey = 1;
    // The file is gone by now, so the grey picture too has to come from pixels already decoded.
    Canvas grey(100, 100);
    r.DrawBase(grey.cr(), d, v, style);
    const std::uint32_t g = grey.At(10, 100 - 30);
    EXPECT_NEAR(R(g), G(g), 2);
    EXPECT_NEAR(G(g), B(g), 2);
    // Far in, pixels are squares; far out, a dot.
    for (double zoom : {1e4, 1e8, 1e-3}) {
        ViewTransform z = View(100, 100, zoom);
        z.m_dOffsetX = 5 * zoom - 50;
        z.m_dOffsetY = 15 * zoom - 50;
        Canvas c(100, 100);
        r.DrawBase(c.cr(), d, z, style);
        EXPECT_EQ(c.Status(), CAIRO_STATUS_SUCCESS);
    }
    // A BMP (as picture drawings come), named by its absolute path, drawn
    // bottom-up rows and all.
    {
        // Four pixels of three bytes make 12, already a multiple of 4, so the rows need no padding
        // here.
        const int w = 4, h = 2, row = 12;  // 24-bit rows padded to 4 bytes
        std::string bmp = "BM";
        // Writes the lowest byte first, as BMP demands, whatever the byte order of the machine.
        const auto u32 = [&bmp](std::uint32_t v) { for (int i = 0; i < 4; ++i) bmp += char((v >> (8 * i)) & 0xFF); };
        const auto u16 = [&bmp](std::uint16_t v) { bmp += char(v & 0xFF); bmp += char(v >> 8); };
        // The pixels start at byte 54, after 14 bytes of file header and 40 of picture header, and
        // the file is 54 + 12 * 2 = 78 bytes long.
        u32(54 + row * h); u32(0); u32(54);
        // A positive height means that the rows are stored from the bottom up, so the green row
        // written first belongs at the bottom of the picture.
        u32(40); u32(w); u32(h); u16(1); u16(24); u32(0); u32(row * h); u32(2835); u32(2835); u32(0); u32(0);
        for (int y = 0; y < h; ++y)  // bottom row green, top row white (BGR)
            for (int x = 0; x < row; ++x) bmp += x < 3 * w ? char(y == 0 ? (x % 3 == 1 ? 255 : 0) : 255) : char(0);
        std::FILE* f = std::fopen((folder / "pic.bmp").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bmp.data(), 1, bmp.size(), f);
        std::fclose(f);
        // The same entity as p above, now given another file and size.
        CAD_PICTURE& b = static_cast<CAD_PICTURE&>(*d.m_arrEntities[0].pEntity);
        b.strFileName = (folder / "pic.bmp").string();
        b.iWidth = 4;
        b.iHeight = 2;
        d.ComputeExtents();
        style.grey = 0;
        // Without a folder, only the absolute name can lead to the file.
        style.pictureFolder.clear();
        ViewTransform big = View(100, 100, 10);
        Canvas c(100, 100);
        r.DrawBase(c.cr(), d, big, style);
        EXPECT_EQ(c.At(20, 100 - 5), 0x00FF00u);   // drawing (2, 0.5): the bottom row
        EXPECT_EQ(c.At(20, 100 - 15), 0xFFFFFFu);  // drawing (2, 1.5): the top row
        EXPECT_EQ(c.At(20, 100 - 25), 0u);
        // Puts back the name, size and folder of the first picture, so the last checks again
        // expect a picture of 40 by 20 at zoom 2.
        b.strFileName = "pic.png";
        b.iWidth = 40;
        b.iHeight = 20;
        d.ComputeExtents();
        style.pictureFolder = folder.string();
    }
    // Names that leave the folder are not read.
    p.strFileName = "../" + outside.filename().string();
    // Drops the pixels decoded so far, so that no earlier picture can be drawn in place of this
    // one.
    r.ClearCaches();
    Canvas c(100, 100);
    style.grey = 0;
    r.DrawBase(c.cr(), d, v, style);
    EXPECT_NE(c.At(10, 100 - 30), 0xFF0000u);
    p.strFileName = outside.string();
    // The very same file as before, now reached by its full path; this shows that it can be read
    // and decoded.
    Canvas absolute(100, 100);
    r.DrawBase(absolute.cr(), d, v, style);
    EXPECT_EQ(absolute.At(10, 100 - 30), 0xFF0000u) << "an absolute name is read";
    fs::remove(outside);
    fs::remove_all(folder);
}

// Picked entities are outlined dashed in the highlight colour; a reference
// as a whole.
TEST(CadRender, PickedEntitiesAreHighlighted) {
    DissectCadFile d;
    CAD_BLOCK& b = Block(d, "B");
    Line(b.listEntities, d, {0, 0.5}, {60, 0.5}, 1);
    CAD_INSERT& ins = Add<CAD_INSERT>(d);
    ins.strBlockName = "B";
    ins.ptInsert = {20, 50};
    d.LinkBlocks();
    d.ComputeExtents();
    Canvas c(100, 100);
    Render(c, d, View(100, 100));
    CadRenderer r;
    // The pointer leads into the drawing's entity list, so no entity may be added between this
    // line and the painting.
    std::vector<CAD_META*> picked{&d.m_arrEntities[0]};
    r.DrawPicked(c.cr(), d, picked, View(100, 100));
    int highlighted = 0, red = 0;
    for (int x = 20; x < 80; ++x) {
        // The block's line runs from x 20 to 80 at y 50.5, so row 49 holds it over the 60 columns
        // walked here, with the highlight on top of the base painted before.
        const std::uint32_t p = c.At(x, 49);
        if (Near(p, 0xFF9900, 30)) ++highlighted;
        else if (Near(p, 0xFF0000, 30)) ++red;
    }
    EXPECT_GT(highlighted, 20);
    EXPECT_GT(red, 5) << "dashed: the entity shows between the dashes";
}

// Measurement elements: their colour, shown or not, dashed when deleted in
// review, their symbols and fills, labels and grips.
TEST(CadRender, MeasurementElements) {
    const ViewTransform v = View(200, 100);
    // A red element with its ends at (20, 50.5) and (180, 50.5), again centred on row 49. The
    // iFlag picks how it is drawn; the cases below use 0 for a line, 1 for an arc, 8 for a tray, 9
    // for a description and 30 for an area.
    const auto element = [](int kind) {
        CCeliangLine e;
        e.iFlag = kind;
        e.color = {255, 0, 0};
        e.dbBx = 20;
        e.dbBy = 50.5;
        e.dbEx = 180;
        e.dbEy = 50.5;
        return e;
    };
    CadRenderer r;
    ElementStyle style;
    // Without labels only the shape itself lights pixels, so the counts are not disturbed by text.
    style.labels = false;
    const auto red = [](std::uint32_t p) { return R(p) > 150 && G(p) < 80 && B(p) < 80; };
    {
        SCOPED_TRACE("line");
        Canvas c(200, 100);
        r.DrawElement(c.cr(), element(0), v, style, ElementRole::Stored);
        // Columns 21 to 179 are 159 pixels and all of them have to be red, which rules out gaps;
        // the two ends are left out.
        EXPECT_EQ(c.Count(21, 49, 180, 50, red), 159);
        EXPECT_EQ(c.Count(0, 0, 200, 47, red), 0);
    }
    {
        SCOPED_TRACE("not shown");
        Canvas c(200, 100);
        CCeliangLine e = element(0);
        e.m_bShown = 0;
        r.DrawElement(c.cr(), e, v, style, ElementRole::Stored);
        EXPECT_EQ(c.CountNot(0), 0);
    }
    {
        SCOPED_TRACE("deleted in review: dashed");
        Canvas c(200, 100);
        CCeliangLine e = element(0);
        e.iDelFlag = 1;
        r.DrawElement(c.cr(), e, v, style, ElementRole::Stored);
        const int lit = c.Count(25, 49, 175, 50, red);
        // Of 150 columns a dashed line lights some but not all: a solid line would give 150 and
        // fail the upper limit.
        EXPECT_GT(lit, 50);
        EXPECT_LT(lit, 130);
    }
    {
        SCOPED_TRACE("current: thicker; tray: wider");
        Canvas thin(200, 100), current(200, 100), tray(200, 100);
        r.DrawElement(thin.cr(), element(0), v, style, ElementRole::Stored);
        r.DrawElement(current.cr(), element(0), v, style, ElementRole::Current);
        r.DrawElement(tray.cr(), element(8), v, style, ElementRole::Stored);
        // Counting down a single column gives the thickness of the stroke.
        const int a = thin.Count(100, 40, 101, 60, red), b = current.Count(100, 40, 101, 60, red),
                  t = tray.Count(100, 40, 101, 60, red);
        EXPECT_LT(a, b);
        EXPECT_LT(a, t);
    }
    {
        SCOPED_TRACE("arc: centre = B - r(cos a0, sin a0), a quarter counter-clockwise");
        Canvas c(200, 100);
        CCeliangLine e = element(1);
        e.dbBx = 130;
        e.dbBy = 50;
        e.dbRadii = 30;
        // By the formula above, the centre is 130 - 30 * cos 0 = 100 across and 50 - 30 * sin 0 =
        // 50 up; a quarter turn later the arc ends straight above it, at y 80.
        e.dbBeginAngle = 0;
        e.dbAngle = 90;  // centre (100, 50), ends at (100, 80)
        r.DrawElement(c.cr(), e, v, style, ElementRole::Stored);
        EXPECT_GT(c.Count(100, 100 - 82, 132, 100 - 48, red), 30);
        EXPECT_EQ(c.Count(0, 0, 98, 100, red), 0);
        EXPECT_EQ(c.Count(0, 100 - 45, 200, 100, red), 0);
    }
    {
        SCOPED_TRACE("area: translucent fill and outline");
        Canvas c(200, 100);
        CCeliangLine e = element(30);
        e.listPoints = {{20, 20}, {120, 20}, {120, 80}, {20, 80}};
        r.DrawElement(c.cr(), e, v, style, ElementRole::Stored);
        // The middle of the area shows the fill alone. It must be there but darker than full red,
        // since the translucent colour lies on an empty black image.
        const std::uint32_t inside = c.At(70, 50);
        EXPECT_GT(R(inside), 20);
        EXPECT_LT(R(inside), 160);
        EXPECT_TRUE(red(c.At(20, 50)));
        EXPECT_EQ(c.At(150, 50), 0u);
    }
    {
        SCOPED_TRACE("count mark and riser: symbols at the begin point");
        for (int kind : {2, 3, 28}) {
            Canvas c(200, 100);
            CCeliangLine e = element(kind);
            e.dbBx = 100;
            e.dbBy = 50;
            r.DrawElement(c.cr(), e, v, style, ElementRole::Stored);
            EXPECT_GT(c.Count(90, 40, 111, 61, red), 20) << kind;
            EXPECT_EQ(c.Count(0, 0, 85, 100, red), 0) << kind;
            // Only these two kinds are checked at the begin point itself; for 28 the lit pixels
            // around it are enough.
            if (kind == 2 || kind == 3) {
                EXPECT_TRUE(red(c.At(100, 50))) << "the dot or the cross";
            }
        }
    }
    {
        SCOPED_TRACE("description and labels");
        Canvas c(200, 100);
        CCeliangLine e = element(9);
        e.strBeizhu = "说明";
        e.dbPosX = 20;
        e.dbPosY = 30;
        r.DrawElement(c.cr(), e, v, style, ElementRole::Stored);
        EXPECT_GT(c.Count(18, 50, 60, 72, red), 20);
        ElementStyle labelled;
        CCeliangLine line = element(0);
        line.strL = "12.50";
        line.dbPosX = 100;
        line.dbPosY = 80;
        // The first canvas takes the line while strL is still set, and the second one after it has
        // been cleared, so the text is looked for in plain and its absence in withLabel.
        Canvas plain(200, 100), withLabel(200, 100);
        r.DrawElement(plain.cr(), line, v, labelled, ElementRole::Stored);
        line.strL.clear();
        r.DrawElement(withLabel.cr(), line, v, labelled, ElementRole::Stored);
        EXPECT_GT(plain.Count(70, 0, 130, 21, red), 10) << "label above (100, 80)";
        EXPECT_EQ(withLabel.Count(70, 0, 130, 21, red), 0);
    }
    {
        SCOPED_TRACE("selected: grips; highlighted: a halo");
        Canvas c(200, 100);
        CCeliangLine e = element(0);
        e.m_bSelected = 1;
        r.DrawElement(c.cr(), e, v, style, ElementRole::Stored);
        // Row 47 lies two rows above the line, which the plain stroke does not reach, so the blue
        // there comes from the grip at the begin point.
        EXPECT_TRUE(Near(c.At(20, 47), 0x1E6BFF, 40)) << std::hex << c.At(20, 47);
        Canvas h(200, 100);
        e.m_bSelected = 0;
        e.m_bHighlight = 1;
        r.DrawElement(h.cr(), e, v, style, ElementRole::Stored);
        // Three rows above the middle of the line, away from both ends, only the halo can light a
        // pixel.
        EXPECT_NE(h.At(100, 46), 0u);
    }
    {
        SCOPED_TRACE("a map of elements, far off and NaN ones included");
        DissectCadFile d;
        CCeliangLine* a = d.NewCeliang();
        *a = element(0);
        CCeliangLine* far = d.NewCeliang();
        *far = element(0);
        far->dbBx = 1e300;
        far->dbEy = -1e300;
        CCeliangLine* bad = d.NewCeliang();
        *bad = element(30);
        bad->listPoints = {{std::nan(""), 0}, {1, 1}, {2, 0}};
        // The map holds plain pointers to elements handed out by the drawing, so d has to outlive
        // the painting. The sound element comes first, followed by one with ends at 1e300 and an
        // area with a NaN corner.
        std::map<int, CCeliangLine*> map{{1, a}, {2, far}, {3, bad}};
        Canvas c(200, 100);
        r.DrawElements(c.cr(), map, v, style, ElementRole::Stored);
        EXPECT_EQ(c.Status(), CAIRO_STATUS_SUCCESS);
        EXPECT_TRUE(red(c.At(100, 49)));
    }
}

// One glyph per snap kind, each different from the others.
// A window's paint context comes offset to the window's place in its
// toplevel: every overlay is drawn through that offset, on the base.
TEST(CadRender, OverlaysKeepThePaintContextsOffset) {
    DissectCadFile d;
    Line(d.m_arrEntities, d, {20, 50.5}, {180, 50.5}, 1);
    d.ComputeExtents();
    const ViewTransform v = View(200, 100);
    CCeliangLine element;
    element.color = {255, 0, 0};
    element.dbBx = 20;
    element.dbBy = 50.5;
    element.dbEx = 180;
    element.dbEy = 50.5;
    ElementStyle style;
    style.labels = false;
    CadRenderer r;
    std::vector<CAD_META*> picked{&d.m_arrEntities[0]};
    // Each entry paints one overlay alone, with no base beneath it, so every lit pixel belongs to
    // that overlay.
    const std::pair<const char*, std::function<void(cairo_t*)>> overlays[] = {
        {"element", [&](cairo_t* cr) { r.DrawElement(cr, element, v, style, ElementRole::Stored); }},
        {"picked", [&](cairo_t* cr) { r.DrawPicked(cr, d, picked, v); }},
        {"snap marker", [&](cairo_t* cr) { DrawSnapMarker(cr, 100, 49.5, SNAP_INTERSECTION); }},
    };
    constexpr int kOffset = 40;
    for (const auto& [name, draw] : overlays) {
        SCOPED_TRACE(name);
        Canvas c(200, 100 + kOffset);
        // Moves the origin down by 40 rows, as a toolkit does for a child window. A painter that
        // replaced the matrix instead of adding to it would draw 40 rows too high.
        cairo_translate(c.cr(), 0, kOffset);
        draw(c.cr());
        ASSERT_EQ(c.Status(), CAIRO_STATUS_SUCCESS);
        EXPECT_GT(c.Count(90, 49 + kOffset - 2, 110, 49 + kOffset + 3, [](std::uint32_t p) { return p != 0; }), 0);
        // Rows 0 to 78 have to stay empty; row 49, where the overlay would land without the
        // offset, is among them.
        EXPECT_EQ(c.Count(0, 0, 200, 49 + kOffset - 10, [](std::uint32_t p) { return p != 0; }), 0);
    }
}

TEST(CadRender, SnapMarkersDifferByKind) {
    // Whole pictures are kept as vectors in a set, so two kinds with the same glyph would fall
    // together and the size would be less than eight.
    std::set<std::vector<std::uint32_t>> glyphs;
    for (unsigned kind : {SNAP_END, SNAP_MID, SNAP_INTERSECTION, SNAP_PERPENDICULAR, SNAP_CENTER, SNAP_QUADRANT,
                          SNAP_INSERT, SNAP_NEAREST}) {
        Canvas c(30, 30);
        DrawSnapMarker(c.cr(), 15, 15, kind);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) pixels.push_back(c.At(x, y));
        EXPECT_GT(c.CountNot(0), 10) << kind;
        // A marker about row 15 stays out of the top five rows, so it reaches at most ten pixels
        // up from its point.
        EXPECT_EQ(c.Count(0, 0, 30, 5, [](std::uint32_t p) { return p != 0; }), 0) << kind;
        glyphs.insert(pixels);
    }
    EXPECT_EQ(glyphs.size(), 8u);
    Canvas none(30, 30);
    DrawSnapMarker(none.cr(), 15, 15, SNAP_NONE);
    // A snap without a kind and one at a position that is no number must both leave the canvas
    // untouched.
    DrawSnapMarker(none.cr(), std::nan(""), 15, SNAP_END);
    EXPECT_EQ(none.CountNot(0), 0);
}

// With the entity index the renderer visits only what lies in the window,
// in drawing order: the picture is the same as without it.
TEST(CadRender, IndexGivesTheSamePicture) {
    CCadManage manage("");
    int layout = 0;
    ASSERT_EQ(manage.InsertCadFile((kData / "gen_r2010_utf8.dxf").string(), 0, layout), 0) << manage.LastError();
    DissectCadFile& d = manage.Dissect();
    // Makes sure that entity 3, which is hidden next, exists.
    ASSERT_GT(d.m_arrEntities.size(), 10u);
    d.m_arrEntities[3].pEntity->m_bHidden = 1;
    BaseEntityIndex index;
    // Built after the entity has been hidden, and nothing is changed between this and the paints,
    // so the index and the list describe the same drawing.
    index.Build(d);
    ViewTransform whole = View(400, 300);
    whole.FitBox(d.dbMinX, d.dbMinY, d.dbMaxX, d.dbMaxY);
    ViewTransform corner = whole;
    // Zooms in eight times about pixel (60, 250), near the lower left corner, so that much of the
    // drawing lies outside and the index has something to leave out.
    corner.ZoomAt(60, 250, 8);
    CadRenderer r;
    for (const ViewTransform& v : {whole, corner}) {
        Canvas plain(400, 300), indexed(400, 300);
        r.DrawBase(plain.cr(), d, v, BaseStyle{});
        r.DrawBase(indexed.cr(), d, v, BaseStyle{}, &index);
        // Two blank pictures would also be equal, so the plain one has to show something first.
        EXPECT_GT(plain.CountNot(0), 50);
        int differ = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) differ += plain.At(x, y) != indexed.At(x, y);
        EXPECT_EQ(differ, 0);
    }
}

// A large plan is painted on several processors at once (its entities in
// parts, the picture in bands); the picture is the one a single processor
// paints, pixel for pixel, with and without the index. Entities cross the
// bands' edges and one another in every colour, within a stroke batch and
// across batches, as lines, arcs, circles, polylines, hatches, texts and
// block references.
TEST(CadRender, ALargePlanPaintsOnSeveralProcessorsAsOnOne) {
    // The processors this thread may use at the start. The mask is kept for the whole test, to
    // choose one processor from and to put back afterwards.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor only";
    DissectCadFile d;
    CAD_BLOCK& chair = Block(d, "CHAIR");
    Line(chair.listEntities, d, {0, 0}, {6, 0}, 0);
    Line(chair.listEntities, d, {6, 0}, {3, 7}, 0);
    CAD_CIRCLE& seat = Add<CAD_CIRCLE>(chair.listEntities, d);
    seat.ptCenter = {3, 3};
    seat.dbRadius = 2.5;
    seat.iColor = 5;
    seat.strLayer = "0";
    const auto square = [](double x, double y, double size) {
        CAD_HATCH_LOOP loop;
        CAD_HATCH_EDGE e;
        e.iType = 0;
        e.listVertices = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
        loop.listEdges.push_back(e);
        return loop;
    };
    // Sixteen thousand entities, two thousand for each of the eight cases of the switch.
    for (int i = 0; i < 16000; ++i) {
        // Places and colours follow from i alone, so each run paints the same plan. For i = 100: x
        // is 3700 % 790 + 2 * 0.31 = 540.62, y is 5300 % 590 = 580 and the colour is 1 + 4 = 5.
        // The fractions give the strokes different antialiased edges, which a wrong order of
        // painting would change.
        const double x = (i * 37) % 790 + (i % 7) * 0.31, y = (i * 53) % 590 + (i % 5) * 0.27;
        const int color = 1 + i % 6;
        switch (i % 8) {
        case 0: Line(d.m_arrEntities, d, {x, y}, {x + 40, y}, color); break;
        case 1: Line(d.m_arrEntities, d, {x, y}, {x + 9, y + 31}, color); break;
        case 2: {
            CAD_ARC& a = Add<CAD_ARC>(d);
            a.ptCenter = {x, y};
            a.dbRadius = 4 + i % 23;
            a.dbStartAngle = i % 90;
            a.dbEndAngle = 200 + i % 90;
            a.iColor = color;
            a.strLayer = "0";
            break;
        }
        case 3: {
            CAD_LWPOLYLINE& p = Add<CAD_LWPOLYLINE>(d);
            p.listPoints = {{x, y}, {x + 12, y, 0.4}, {x + 12, y + 15}, {x + 2, y + 25}};
            p.dbWidth = i % 3 == 0 ? 2.5 : 0;
            p.iColor = color;
            p.strLayer = "0";
            break;
        }
        case 4: {
            CAD_HATCH& h = Add<CAD_HATCH>(d);
            // In this case i % 16 is either 4 or 12, so solid and pattern hatches take turns.
            h.bSolid = i % 16 == 4;
            h.strPattern = h.bSolid ? "SOLID" : "ANSI31";
            h.listLoops = {square(x, y, 6 + i % 11)};
            h.iColor = color;
            h.strLayer = "0";
            break;
        }
        case 5: {
            CAD_TEXT& t = Add<CAD_TEXT>(d);
            t.strText = i % 3 ? "卧室 12" : "W";
            t.ptInsert = t.ptAlign = {x, y};
            // Of the five remainders of 40 that reach this case only 5 gives the readable height,
            // so one text in five has a layout and the others are strokes.
            t.dbHeight = i % 40 == 5 ? 9 : 1.5;  // most too small to read: strokes
            t.iColor = color;
            t.strLayer = "0";
            break;
        }
        case 6: {
            CAD_INSERT& ins = Add<CAD_INSERT>(d);
            ins.strBlockName = "CHAIR";
            ins.ptInsert = {x, y};
            ins.dbScaleX = ins.dbScaleY = 1 + i % 3;
            ins.dbAngle = i % 360;
            ins.iColor = color;
            ins.strLayer = "0";
            break;
        }
        default: Line(d.m_arrEntities, d, {x, y}, {x, y + 60}, color); break;
        }
    }
    // The blocks are linked before the extents and the index are made, since the box of a
    // reference depends on its block.
    d.LinkBlocks();
    d.ComputeExtents();
    BaseEntityIndex index;
    index.Build(d);
    ViewTransform whole = View(800, 600);
    whole.FitBox(d.dbMinX, d.dbMinY, d.dbMaxX, d.dbMaxY);
    ViewTransform in = whole;
    // A slight zoom about the middle pushes the rim of the plan out of the window, so entities are
    // also cut by its edges.
    in.ZoomAt(400, 300, 1.15);
    const auto paint = [&](Canvas& c, const ViewTransform& v, const BaseEntityIndex* with) {
        // A new renderer for each paint, so no layout kept from one picture can influence the
        // next.
        CadRenderer r;
        r.DrawBase(c.cr(), d, v, BaseStyle{}, with);
        ASSERT_EQ(c.Status(), CAIRO_STATUS_SUCCESS);
    };
    // The same paint confined to the first processor this process may use.
    const auto paintOnOne = [&](Canvas& c, const ViewTransform& v, const BaseEntityIndex* with) {
        cpu_set_t single;
        CPU_ZERO(&single);
        // Looks for a processor that is set in the mask, since processor 0 need not be open to
        // this process.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &single);
                break;
            }
        // A thread started while the mask is narrowed inherits it, so helpers begun during the
        // paint share this one processor.
        ASSERT_EQ(sched_setaffinity(0, sizeof single, &single), 0);
        paint(c, v, with);
        // The full mask has to come back before the next paint, or the picture meant for several
        // processors would also be painted on one and the comparison would prove nothing. An
        // assertion that fails inside paint leaves only that lambda, so this line is still
        // reached.
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    };
    for (const ViewTransform& v : {whole, in})
        for (const BaseEntityIndex* with : std::vector<const BaseEntityIndex*>{nullptr, &index}) {
            SCOPED_TRACE(with ? "with the index" : "without the index");
            Canvas one(800, 600), several(800, 600);
            paintOnOne(one, v, with);
            paint(several, v, with);
            // More than 120,000 of the 480,000 pixels have to be lit, so that the bands are well
            // filled and the comparison covers a real plan.
            EXPECT_GT(one.CountNot(0), 800 * 600 / 4);
            int differ = 0;
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) differ += one.At(x, y) != several.At(x, y);
            EXPECT_EQ(differ, 0);
        }

    // A renderer that keeps its text layouts from paint to paint (as the
    // window's does) lays the changed texts out again, as a fresh one would.
    CadRenderer kept;
    Canvas before(800, 600);
    // This first paint fills the renderer's kept layouts with the old texts.
    kept.DrawBase(before.cr(), d, in, BaseStyle{}, &index);
    for (CAD_META& meta : d.m_arrEntities)
        if (meta.iKind == CAD_KIND_TEXT) {
            auto& t = static_cast<CAD_TEXT&>(*meta.pEntity);
            // Changes every text: "W" becomes the longer string and each other text becomes "W",
            // so any layout kept by mistake has a different width from the right one.
            t.strText = t.strText == "W" ? "客厅 345" : "W";
        }
    Canvas after(800, 600), fresh(800, 600);
    kept.DrawBase(after.cr(), d, in, BaseStyle{}, &index);
    // The reference picture: a new renderer that has never seen the old texts, on one processor.
    paintOnOne(fresh, in, &index);
    int differ = 0, changed = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            differ += after.At(x, y) != fresh.At(x, y);
            changed += after.At(x, y) != before.At(x, y);
        }
    // Without a visible change, a renderer that ignored the new texts would pass the comparison
    // below.
    EXPECT_GT(changed, 0);
    EXPECT_EQ(differ, 0);
}

// Every drawing at hand reads and renders fitted to the window.
TEST(CadRender, EveryDxfAtHandRenders) {
    std::vector<fs::path> files;
    for (const fs::path& root : {fs::path("/usr/share/librecad"), kData}) {
        // The system folder is there only where LibreCAD is installed; elsewhere the test runs on
        // its own samples alone.
        if (!fs::is_directory(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.path().extension() == ".dxf") files.push_back(entry.path());
    }
    ASSERT_GT(files.size(), 10u);
    // The one renderer goes through all drawings, although each of them is destroyed at the end of
    // its turn in the loop.
    CadRenderer r;
    // Failures are gathered rather than ending the test, so a single run goes through all the
    // files and reports how many failed.
    std::vector<std::string> failures;
    int rendered = 0;
    for (const fs::path& file : files) {
        CCadManage manage("");
        int layout = 0;
        if (manage.InsertCadFile(file.string(), 0, layout) != 0) {
            // A file the reader refuses is the reader's matter, and only a
            // damaged sample may be refused.
            if (file.string().find("/repro/") == std::string::npos &&
                file.string().find("/fuzz/") == std::string::npos)
                failures.push_back(file.string() + ": not read: " + manage.LastError());
            continue;
        }
        const DissectCadFile& d = manage.Dissect();
        ViewTransform v = View(320, 240);
        // A drawing may be of any size and lie anywhere, so the view is fitted to its extents
        // before painting.
        v.FitBox(d.dbMinX, d.dbMinY, d.dbMaxX, d.dbMaxY);
        Canvas c(320, 240);
        r.DrawBase(c.cr(), d, v, BaseStyle{});
        if (c.Status() != CAIRO_STATUS_SUCCESS) failures.push_back(file.string() + ": " + cairo_status_to_string(c.Status()));
        ++rendered;
    }
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();
    // Refused samples are skipped without a failure, so this sets a limit to them: of 50 files
    // more than 45 have to be painted.
    EXPECT_GT(rendered, static_cast<int>(files.size()) * 9 / 10);
}

}  // namespace
