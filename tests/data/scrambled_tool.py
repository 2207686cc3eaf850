#!/usr/bin/env python3
"""Reads and writes scrambled data files, written from the format description alone, to
cross-check the engine's reader and writer.

Format: 22-byte little-endian header (14-byte magic "YMDBJO_EYPOVD" plus a zero byte, u32
payload length L, 32-bit checksum), then L stored bytes; stored byte i = plain byte i -
key[i % 13] - i (mod 256); checksum = sum of i * stored byte i read as signed 8-bit, wrapping
in 32 bits. The file is exactly L + 22 bytes.

Usage: scrambled_tool.py scramble IN OUT | descramble IN OUT
descramble exits with status 1 when the file is not a valid scrambled file.
"""
import struct
import sys

MAGIC = b"YMDBJO_EYPOVD\x00"
KEY = bytes([0x5A, 0x1F, 0xC3, 0x77, 0x08, 0xE4, 0x3B, 0x91, 0x6D, 0x2A, 0xB6, 0x4F, 0xD0])
HEADER = struct.Struct("<14sIi")


def signed8(b):
    return b - 256 if b >= 128 else b


def wrap32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value >= (1 << 31) else value


def scramble(plain):
    stored = bytes((b - KEY[i % 13] - i) % 256 for i, b in enumerate(plain))
    checksum = wrap32(sum(i * signed8(b) for i, b in enumerate(stored)))
    return HEADER.pack(MAGIC, len(plain), checksum) + stored


def descramble(data):
    if len(data) < HEADER.size or data[:14] != MAGIC:
        raise ValueError("no scrambled header")
    _, length, checksum = HEADER.unpack_from(data)
    if len(data) != length + HEADER.size:
        raise ValueError("size does not match the stored length")
    stored = data[HEADER.size:]
    if wrap32(sum(i * signed8(b) for i, b in enumerate(stored))) != checksum:
        raise ValueError("checksum mismatch")
    return bytes((b + KEY[i % 13] + i) % 256 for i, b in enumerate(stored))


def main(argv):
    if len(argv) != 4 or argv[1] not in ("scramble", "descramble"):
        sys.stderr.write(__doc__)
        return 2
    with open(argv[2], "rb") as f:
        data = f.read()
    try:
        out = scramble(data) if argv[1] == "scramble" else descramble(data)
    except ValueError as error:
        sys.stderr.write("%s: %s\n" % (argv[2], error))
        return 1
    with open(argv[3], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
