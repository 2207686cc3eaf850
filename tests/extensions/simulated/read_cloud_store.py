#!/usr/bin/env python3
"""Independent reader of a simulated cloud store file.

Prints "magic <ok|bad>", "count <n>", then one line per entry: "<name> <size> <hex bytes>".
Exits 1 when the file does not hold what its fields declare.
"""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    if data[:16] != b"SIMULATED_CLOUD\0":
        print("magic bad")
        return 1
    print("magic ok")
    (count,) = struct.unpack_from("<i", data, 16)
    print("count %d" % count)
    pos = 20
    for _ in range(count):
        end = data.index(b"\0", pos)
        name = data[pos:end].decode("latin-1")
        pos = end + 1
        (size,) = struct.unpack_from("<i", data, pos)
        pos += 4
        body = data[pos:pos + max(size, 0)]
        if len(body) != max(size, 0):
            return 1
        pos += max(size, 0)
        print("%s %d %s" % (name, size, body.hex()))
    return 0 if pos == len(data) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
