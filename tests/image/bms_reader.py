#!/usr/bin/env python3
"""Reads a bitmap sequence file (.bms) from its format description and prints what it holds.

Layout, little-endian: 13-byte magic "BX_Bm_Seq_v1" + NUL, uint32 frame count N, 4-byte
pixel layout tag, 8-byte chunk id "ATLAS" + 3 NUL, uint32 0, N frame entries of 32 bytes
(uint32 width, uint32 height, int32 frame number, float32 rate, float32 left, top, right,
bottom), then the atlas: "PNG" + NUL, uint32 byte count, PNG stream; or "RLE" + NUL, uint32
width, uint32 height, runs of (uint8 count, B, G, R, A).

Usage: bms_reader.py FILE [PNG_OUT]  prints "frames N", one "frame w h number rate l t r b"
line per frame and "atlas PNG bytes" or "atlas RLE w h"; exits 1 on a damaged file. With
PNG_OUT the atlas's PNG stream is written there.
"""
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    if len(data) < 33 or data[:13] != b"BX_Bm_Seq_v1\0":
        sys.exit("bad magic")
    (count,) = struct.unpack_from("<I", data, 13)
    if data[21:29] != b"ATLAS\0\0\0":
        sys.exit("bad chunk")
    at = 33
    print("frames %d" % count)
    for _ in range(count):
        if at + 32 > len(data):
            sys.exit("frame table ends early")
        w, h, number, rate, left, top, right, bottom = struct.unpack_from("<IIiffff f".replace(" ", ""), data, at)
        print("frame %d %d %d %.3f %.6f %.6f %.6f %.6f" % (w, h, number, rate, left, top, right, bottom))
        at += 32
    tag = data[at:at + 4]
    at += 4
    if tag.upper() == b"PNG\0":
        (size,) = struct.unpack_from("<I", data, at)
        at += 4
        png = data[at:at + size]
        if len(png) != size or png[:8] != b"\x89PNG\r\n\x1a\n":
            sys.exit("bad PNG atlas")
        print("atlas PNG %d" % size)
        if len(sys.argv) > 2:
            open(sys.argv[2], "wb").write(png)
        if at + size != len(data):
            sys.exit("bytes after the atlas")
    elif tag.upper() == b"RLE\0":
        w, h = struct.unpack_from("<II", data, at)
        at += 8
        filled = 0
        while filled < w * h:
            if at + 5 > len(data):
                sys.exit("runs end early")
            filled += data[at]
            at += 5
        print("atlas RLE %d %d" % (w, h))
    else:
        sys.exit("unknown encoding")


main()
