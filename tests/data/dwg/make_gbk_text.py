#!/usr/bin/env python3
"""Makes text_gbk_2000.dwg from example_2000.dwg: the single-line text
"teksto simpla" becomes the 13 GBK bytes of "中文标注楼层A" (a text of an
AutoCAD 2000 drawing is stored byte for byte in the file's code page, at any
bit offset of the object stream), and the file header's code page becomes
ANSI_936 (39 in LibreDWG's numbering, at byte 0x13). The CRCs of the object
that holds the text and of the file header are computed again, so that the
drawing reads as sound (a drawing with a wrong CRC is refused).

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


def crc16(seed, chunk):
    """The DWG CRC: CRC-16 (polynomial 0xA001, reflected) from `seed`."""
    value = seed
    for byte in chunk:
        value ^= byte
        for _ in range(8):
            value = (value >> 1) ^ 0xA001 if value & 1 else value >> 1
    return value


def object_around(data, at):
    """The object whose bytes hold offset `at`: (start, end of its data),
    found as the nearest start before it whose size (a modular short) and
    stored CRC (seed 0xC0C1, over the size and the data) agree."""
    for start in range(at - 1, max(0, at - 65536), -1):
        size, shift, pos = 0, 0, start
        for _ in range(2):
            word = data[pos] | data[pos + 1] << 8
            pos += 2
            size |= (word & 0x7FFF) << shift
            shift += 15
            if not word & 0x8000:
                break
        else:
            continue
        end = pos + size
        if size > 0 and at < end <= len(data) - 2 and \
                crc16(0xC0C1, data[start:end]) == int.from_bytes(data[end:end + 2], "little"):
            return start, end
    raise SystemExit("the object holding the text was not found")


start, end = object_around(data, at // 8)
out[end:end + 2] = crc16(0xC0C1, out[start:end]).to_bytes(2, "little")

out[0x13:0x15] = (39).to_bytes(2, "little")
# The file header's CRC (after its section records) covers the code page:
# seed 0, then mixed with a constant of the record count.
records = int.from_bytes(out[0x15:0x19], "little")
header_end = 0x19 + 9 * records
mix = {3: 0xA598, 4: 0x8101, 5: 0x3CC4, 6: 0x8461}[records]
assert crc16(0, data[:header_end]) ^ mix == int.from_bytes(data[header_end:header_end + 2], "little")
out[header_end:header_end + 2] = (crc16(0, out[:header_end]) ^ mix).to_bytes(2, "little")
(here / "text_gbk_2000.dwg").write_bytes(out)
