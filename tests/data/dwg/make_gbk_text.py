#!/usr/bin/env python3
"""Makes text_gbk_2000.dwg from example_2000.dwg: the single-line text
"teksto simpla" becomes the 13 GBK bytes of "中文标注楼层A" (a text of an
AutoCAD 2000 drawing is stored byte for byte in the file's code page, at any
bit offset of the object stream), and the file header's code page becomes
ANSI_936 (39 in LibreDWG's numbering, at byte 0x13). The object's CRC is
left as it was; readers warn about it and go on.

    python3 tests/data/dwg/make_gbk_text.py
"""
from pathlib import Path

here = Path(__file__).resolve().parent
data = (here / "example_2000.dwg").read_bytes()
old = b"teksto simpla"
new = "中文标注楼层A".encode("gbk")
assert len(new) == len(old)

bits = "".join(f"{b:08b}" for b in data)
old_bits = "".join(f"{b:08b}" for b in old)
new_bits = "".join(f"{b:08b}" for b in new)
at = bits.find(old_bits)
assert at >= 0 and bits.find(old_bits, at + 1) < 0, "the text is in the file once"
bits = bits[:at] + new_bits + bits[at + len(new_bits):]
out = bytearray(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
out[0x13:0x15] = (39).to_bytes(2, "little")
(here / "text_gbk_2000.dwg").write_bytes(out)
