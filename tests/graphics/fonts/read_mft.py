#!/usr/bin/env python3
"""Reads a version 6 or 7 font file and prints its header and glyph records, one a line.

Written from the format description alone, to check the engine's writer independently."""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    pos = 0

    def take(fmt):
        nonlocal pos
        values = struct.unpack_from("<" + fmt, data, pos)
        pos += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    magic = data[:12]
    version = int(chr(magic[10]))
    pos = 12
    end = data.index(b"\0", pos)
    encoding = data[pos:end].decode("ascii")
    pos = end + 1
    baseline, height, line = take("iii")
    header = f"version {version} {encoding} baseline {baseline} height {height} line {line}"
    if version >= 7:
        spread, smoothing, scale = take("fff")
        header += f" spread {spread:g} smoothing {smoothing:g} scale {scale:g}"
    count = take("i")
    print(f"{header} glyphs {count}")
    for _ in range(count):
        code = take("I")
        y = take("f") if version >= 7 else take("h")
        x, advance, flag = take("hhB")
        kerning = "none"
        if flag:
            kerning = ",".join(str(k) for k in struct.unpack_from(f"<{count}b", data, pos))
            pos += count
        w, h = take("hh")
        first = ""
        if w > 0 and h > 0:
            first = f" first 0x{data[pos:pos + 4].hex()}"
            pos += w * h * 4
        print(f"{code} y {y:g} x {x} advance {advance} kerning {kerning} {w}x{h}{first}")
    if pos != len(data):
        sys.exit(f"{len(data) - pos} bytes left over")


if __name__ == "__main__":
    main(sys.argv[1])
