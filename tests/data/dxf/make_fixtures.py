#!/usr/bin/python3
# Generates the DXF fixtures of the drawing-model tests with ezdxf (Debian
# package python3-ezdxf). Run from this folder: /usr/bin/python3 make_fixtures.py
# The generated files are committed; rerun only to change them.
import ezdxf
from ezdxf.math import Vec2


def inner_blocks(doc):
    inner = doc.blocks.new(name="INNER", base_point=(0, 0))
    inner.add_line((0, 0), (10, 0), dxfattribs={"layer": "块"})
    inner.add_circle((5, 5), 2)
    outer = doc.blocks.new(name="OUTER", base_point=(0, 0))
    outer.add_blockref("INNER", (100, 0))
    outer.add_line((0, 0), (0, 20))


def common(msp, doc, modern):
    msp.add_line((0, 0), (100, 50), dxfattribs={"layer": "墙体", "color": 1, "linetype": "DASHED"})
    msp.add_arc((50, 50), 10, 0, 90)
    msp.add_circle((200, 200), 5)
    msp.add_text("中文标注%%d", dxfattribs={"height": 3.5, "insert": (10, 20)})
    msp.add_text("\\U+4E2D\\U+6587", dxfattribs={"height": 2, "insert": (10, 30)})
    msp.add_text("Café ±", dxfattribs={"height": 2, "insert": (10, 40)})
    msp.add_blockref("OUTER", (500, 500), dxfattribs={"xscale": 2, "yscale": 2})
    msp.add_solid([(0, 100), (10, 100), (0, 110), (10, 110)])
    if modern:
        msp.add_ellipse((300, 0), major_axis=(20, 0), ratio=0.5)
        msp.add_lwpolyline([(0, 0, 0, 0, 0), (10, 0, 0, 0, 1), (10, 10, 0, 0, 0)], format="xyseb",
                           close=True)
        msp.add_mtext("{\\fSimSun|b0|i0;第一行}\\P第二\\~行\\S1^2;", dxfattribs={"char_height": 2.5, "insert": (0, 200)})
        msp.add_mtext("长文字" * 120 + "END", dxfattribs={"char_height": 2.5, "insert": (0, 250)})
        msp.add_spline([(0, 300), (10, 310), (20, 300), (30, 310)])
        hatch = msp.add_hatch(color=2)
        hatch.paths.add_polyline_path([(0, 400), (50, 400), (50, 450), (0, 450)], is_closed=True)
        hatch2 = msp.add_hatch()
        hatch2.set_pattern_fill("ANSI31", scale=2)
        edges = hatch2.paths.add_edge_path()
        edges.add_line((100, 400), (150, 400))
        edges.add_arc((125, 400), 25, 0, 180)
        dim = msp.add_linear_dim(base=(0, -20), p1=(0, 0), p2=(100, 0))
        dim.render()
    else:
        msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], close=True)
    psp = doc.layout("Layout1")
    psp.add_text("布局文字", dxfattribs={"height": 5, "insert": (10, 10)})
    psp.add_line((0, 0), (297, 210))


def make(version, name, codepage=None):
    doc = ezdxf.new(version, setup=True)
    if codepage:
        doc.encoding = codepage  # the file's byte encoding
    inner_blocks(doc)
    common(doc.modelspace(), doc, version != "R12")
    doc.saveas(name)
    if codepage:
        # ezdxf 0.18 always declares ANSI_1252: declare what the bytes are.
        with open(name, "rb") as f:
            data = f.read()
        data = data.replace(b"$DWGCODEPAGE\n  3\nANSI_1252", b"$DWGCODEPAGE\n  3\nANSI_" + codepage[2:].encode())
        with open(name, "wb") as f:
            f.write(data)


make("R12", "gen_r12_gbk.dxf", "cp936")
make("R2000", "gen_r2000_gbk.dxf", "cp936")
make("R2000", "gen_r2000_1252.dxf", "cp1252")
make("R2010", "gen_r2010_utf8.dxf")
make("R2018", "gen_r2018_utf8.dxf")
