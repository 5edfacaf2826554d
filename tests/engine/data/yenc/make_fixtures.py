#!/usr/bin/env python3
"""Writes the yEnc articles of the decoder's fixtures in this folder.

Each article carries 38,400 bytes of a fixed pseudo-random stream (xorshift32
from seed 2718), encoded with lines of 128 characters and CR LF line ends:

  noname.ync         a ybegin line without name= (the name comes from the queue)
  garbled-ypart.ync  a ypart line that holds the text "ybegin " after its values

Run it from anywhere; it prints the size and CRC-32 of the data.
"""
import os
import zlib

SIZE = 38_400
LINE = 128


def data():
    x = 2718
    out = bytearray()
    for _ in range(SIZE):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out.append(x & 0xFF)
    return bytes(out)


def encode_lines(raw):
    lines, line = [], bytearray()
    for i, b in enumerate(raw):
        c = (b + 42) & 0xFF
        last = i == len(raw) - 1
        edge = len(line) == 0 or len(line) >= LINE - 1 or last
        if c in (0, 10, 13, 61) or (edge and c in (9, 32)) or (len(line) == 0 and c == 46):
            line += b"=" + bytes([(c + 64) & 0xFF])
        else:
            line.append(c)
        if len(line) >= LINE:
            lines.append(bytes(line))
            line = bytearray()
    if line:
        lines.append(bytes(line))
    return b"".join(l + b"\r\n" for l in lines)


def article(begin_line, part_line, raw):
    crc = "%08x" % zlib.crc32(raw)
    return (begin_line + b"\r\n" + part_line + b"\r\n" + encode_lines(raw) +
            b"=yend size=%d part=1 pcrc32=%s crc32=%s\r\n" % (len(raw), crc.encode(), crc.encode()))


def main():
    raw = data()
    here = os.path.dirname(os.path.abspath(__file__))
    fixtures = {
        "noname.ync": article(b"=ybegin part=1 total=1 line=128 size=38400",
                              b"=ypart begin=1 end=38400", raw),
        "garbled-ypart.ync": article(
            b"=ybegin part=1 total=1 line=128 size=38400 name=garbled.bin",
            b"=ypart begin=1 end=38400 ybegin part=1 line=128 size=38400 name=garbled.bin", raw),
    }
    for name, body in fixtures.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(body)
    print("size %d crc32 %08X" % (len(raw), zlib.crc32(raw)))


if __name__ == "__main__":
    main()
