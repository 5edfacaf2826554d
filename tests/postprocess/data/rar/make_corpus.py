#!/usr/bin/env python3
"""Makes the RAR corpus of the extraction tests in this folder.

Every archive is made by RARLAB's rar: RAR5 ones by rar 7 (Debian 12's
non-free "rar"), RAR4 ones by rar 6 (rar 7 no longer writes RAR4; Debian 11's
non-free "rar" 6.23 does). The damaged ones are those archives with the
faults a fuzzer finds written into them (header fields changed and their CRC
made right again, so the fault reaches the reader), and the RAR 2.x ones are
written here in RAR 2.0's layout (version 20, MS-DOS host, stored data), as
no rar of today writes that format.

    RAR5=rar RAR4=/path/to/rar6 python3 make_corpus.py

writes one folder per case and corpus.tsv, which names for each case its
first volume, its password, whether it is good, and what must come out:

    case  NAME  good|bad  FIRST-VOLUME  PASSWORD  NOTE
    file  NAME  PATH  SIZE  SHA256          (a file, byte for byte)
    dir   NAME  PATH
    link  NAME  PATH  TARGET                (a symbolic link, as a link)

The files are committed; the tests never run this script.
"""

import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RAR5 = os.environ.get("RAR5", "rar")
RAR4 = os.environ.get("RAR4", "rar")
PASSWORD = "Zendrik-Secret 1"
# Fixed times and modes: the same sources give the same archives.
STAMP = 1_700_000_000

cases = []  # (name, verdict, first volume, password, note, expectations)


def words(rng, count):
    vocabulary = ["usenet", "zendrik", "archive", "volume", "parity", "block",
                  "header", "segment", "article", "decoder", "server", "queue"]
    return " ".join(rng.choice(vocabulary) for _ in range(count)).encode()


def noise(rng, size):
    return bytes(rng.getrandbits(8) for _ in range(size))


def write_tree(root, files, links=(), hardlinks=()):
    """files: {path: bytes}; links: [(path, target)]; hardlinks: [(path, existing)]."""
    for path, data in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    for path, target in links:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        os.symlink(target, full)
    for path, existing in hardlinks:
        os.link(os.path.join(root, existing), os.path.join(root, path))
    for dirpath, dirnames, filenames in os.walk(root):
        for n in dirnames + filenames:
            p = os.path.join(dirpath, n)
            if not os.path.islink(p):
                os.chmod(p, 0o755 if os.path.isdir(p) else 0o644)
                os.utime(p, (STAMP, STAMP))


def expectations(root):
    """What an extraction of the whole tree must give."""
    out = []
    for dirpath, dirnames, filenames in sorted(os.walk(root)):
        dirnames.sort()
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir != ".":
            out.append(("dir", rel_dir))
        for n in sorted(filenames + [d for d in dirnames if os.path.islink(os.path.join(dirpath, d))]):
            p = os.path.join(dirpath, n)
            rel = os.path.relpath(p, root)
            if os.path.islink(p):
                out.append(("link", rel, os.readlink(p)))
            elif os.path.isfile(p):
                data = open(p, "rb").read()
                out.append(("file", rel, str(len(data)), hashlib.sha256(data).hexdigest()))
    return out


def rar(program, args, cwd):
    subprocess.run([program] + args, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make(name, program, switches, files, links=(), hardlinks=(), verdict="good",
         password="", note="", archive="set.rar", expect=None, after=None):
    """Archives the tree (files, links) into NAME/archive with rar's switches."""
    folder = os.path.join(HERE, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        os.makedirs(src)
        write_tree(src, files, links, hardlinks)
        rar(program, ["a", "-r", "-idq", "-ep1"] + switches +
            [os.path.join(folder, archive), os.path.join(src, "*")], tmp)
        exp = expectations(src) if expect is None else expect
    if after:
        after(folder)
    volumes = sorted(os.listdir(folder))
    first = first_volume(volumes)
    cases.append((name, verdict, first, password, note, exp))
    return folder


def first_volume(volumes):
    for v in volumes:
        low = v.lower()
        if low.endswith((".part1.rar", ".part01.rar", ".part001.rar", ".part0001.rar")):
            return v
    for v in volumes:
        if low_plain(v):
            return v
    return volumes[0]


def low_plain(v):
    low = v.lower()
    return (low.endswith(".rar") and ".part" not in low) or low.endswith((".exe", ".001"))


# -- header surgery ---------------------------------------------------------

def vint(data, pos):
    value, shift = 0, 0
    while True:
        b = data[pos]
        value |= (b & 0x7F) << shift
        pos += 1
        if not b & 0x80:
            return value, pos
        shift += 7


def vint_bytes(value, length):
    out = bytearray()
    for i in range(length):
        b = value & 0x7F
        value >>= 7
        out.append(b | (0x80 if i + 1 < length else 0))
    return bytes(out)


def rar5_blocks(data):
    """(crc offset, header start, header end, type, data end) of each block."""
    pos = 8
    blocks = []
    while pos + 5 < len(data):
        size, hstart = vint(data, pos + 4)
        hend = hstart + size
        htype, p = vint(data, hstart)
        flags, p = vint(data, p)
        if flags & 1:
            _, p = vint(data, p)
        dsize = 0
        if flags & 2:
            dsize, p = vint(data, p)
        blocks.append((pos, hstart, hend, htype, hend + dsize))
        pos = hend + dsize
    return blocks


def rar5_fix_crc(data, block):
    crc_at, hstart, hend = block[0], block[0] + 4, block[2]
    data[crc_at:crc_at + 4] = struct.pack("<I", zlib.crc32(bytes(data[hstart:hend])))


def rar5_file_fields(data, block):
    """Offsets of the unpacked size and of the name in a file header."""
    _, hstart, _, _, _ = block
    htype, p = vint(data, hstart)
    flags, p = vint(data, p)
    if flags & 1:
        _, p = vint(data, p)
    if flags & 2:
        _, p = vint(data, p)
    fflags, p = vint(data, p)
    size_at = p
    _, p = vint(data, p)
    return size_at, p - size_at


def rar4_blocks(data):
    pos = 7
    blocks = []
    while pos + 7 <= len(data):
        htype = data[pos + 2]
        flags, hsize = struct.unpack_from("<HH", data, pos + 3)
        add = 0
        if htype == 0x74 or flags & 0x8000:
            add = struct.unpack_from("<I", data, pos + 7)[0]
        blocks.append((pos, hsize, htype, add))
        pos += hsize + add
        if htype == 0x7B:
            break
    return blocks


def rar4_fix_crc(data, block):
    pos, hsize = block[0], block[1]
    struct.pack_into("<H", data, pos, zlib.crc32(bytes(data[pos + 2:pos + hsize])) & 0xFFFF)


def rar4_header(htype, flags, body, add=b""):
    head = struct.pack("<BHH", htype, flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(head) & 0xFFFF) + head + add


def rar2_archive(entries):
    """A RAR 2.0 archive: (name, data or None for a folder) stored, MS-DOS host."""
    out = bytearray(b"Rar!\x1a\x07\x00")
    out += rar4_header(0x73, 0, b"\x00" * 6)
    for name, data in entries:
        raw = name.encode("ascii")
        if data is None:
            flags, attr, crc, data = 0x80E0, 0x10, 0, b""
        else:
            flags, attr, crc = 0x8000, 0x20, zlib.crc32(data)
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 0, crc, 0x57A11000, 20, 0x30,
                           len(raw), attr) + raw
        out += rar4_header(0x74, flags, body, data)
    return bytes(out)


def mutate(name, source, change, note):
    """A bad case: a copy of the good case `source` with `change` applied."""
    folder = os.path.join(HERE, name)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(os.path.join(HERE, source), folder)
    change(folder)
    volumes = sorted(os.listdir(folder))
    cases.append((name, "bad", first_volume(volumes) if volumes else "", "", note, []))


def edit(folder, volume, fn):
    path = os.path.join(folder, volume)
    data = bytearray(open(path, "rb").read())
    data = fn(data)
    with open(path, "wb") as f:
        f.write(data)


def main():
    rng = random.Random(36)
    base = {
        "noise.bin": noise(rng, 24000),
        "text.txt": words(rng, 5000),
        "docs/readme.txt": b"A readme in a folder.\n" * 20,
        "empty.dat": b"",
    }
    big = {"noise.bin": noise(rng, 60000), "text.txt": words(rng, 3000)}
    texts = {"a.txt": words(rng, 4000), "b.txt": words(rng, 4000), "c/c.txt": words(rng, 4000)}
    unicode_names = {
        "Привет мир.txt": b"cyrillic\n",
        "日本語のファイル.txt": b"japanese\n",
        "emoji 😀 𐌰𐌱.txt": b"astral plane\n",
        "Ελληνικά/ü ö ä.txt": b"greek folder\n",
    }
    links = [("link.txt", "text.txt"), ("docs/up.txt", "../text.txt"), ("docs-link", "docs")]
    movie = {"movie.mkv": noise(rng, 60000), "movie.nfo": b"a film\n"}

    def old_names(folder):
        for v in sorted(os.listdir(folder)):
            n = int(v.rsplit(".", 2)[1][4:])
            os.rename(os.path.join(folder, v),
                      os.path.join(folder, "set.rar" if n == 1 else f"set.r{n - 2:02d}"))

    for fmt, program, ma in (("rar5", RAR5, "-ma5"), ("rar4", RAR4, "-ma4")):
        make(f"{fmt}-stored", program, [ma, "-m0"], base)
        make(f"{fmt}-compressed", program, [ma, "-m5"], base)
        make(f"{fmt}-solid", program, [ma, "-m3", "-s"], texts)
        make(f"{fmt}-volumes-part", program, [ma, "-m1", "-v20k"], big)
        # rar 7 names RAR5 volumes .partN.rar whatever -vn says: such sets
        # are posted renamed the old way.
        make(f"{fmt}-volumes-old", program, [ma, "-m1", "-v20k", "-vn"], big,
             after=old_names if fmt == "rar5" else None)
        make(f"{fmt}-encrypted", program, [ma, "-m3", "-p" + PASSWORD], base, password=PASSWORD)
        make(f"{fmt}-encrypted-headers", program, [ma, "-m3", "-v20k", "-hp" + PASSWORD], big,
             password=PASSWORD)
        # RAR4 keeps names in 16-bit units: no characters beyond them there.
        make(f"{fmt}-unicode", program, [ma, "-m3"],
             {n: d for n, d in unicode_names.items() if fmt == "rar5" or n.isascii() or
              max(map(ord, n)) < 0x10000})
        make(f"{fmt}-links", program, [ma, "-m3", "-ol", "-oh"], base, links=links,
             hardlinks=[("hard.bin", "noise.bin")])
        make(f"{fmt}-play-encrypted", program, [ma, "-m0", "-v20k", "-p" + PASSWORD], movie,
             password=PASSWORD, archive="movie.rar")
        make(f"{fmt}-play-encrypted-headers", program, [ma, "-m0", "-v20k", "-hp" + PASSWORD],
             movie, password=PASSWORD, archive="movie.rar")
    make("rar4-ppmd", RAR4, ["-ma4", "-m5", "-mct+"], texts)
    make("rar5-blake2", RAR5, ["-ma5", "-m3", "-htb"], base)
    # Four-digit part numbers: rar pads to the number of volumes, so a small
    # set is renamed the way a large one is named.
    def four_digits(folder):
        for v in os.listdir(folder):
            stem, part, ext = v.rsplit(".", 2)
            os.rename(os.path.join(folder, v),
                      os.path.join(folder, f"{stem}.part{int(part[4:]):04d}.{ext}"))
    make("rar5-volumes-part0001", RAR5, ["-ma5", "-m1", "-v20k"], big, after=four_digits)
    # Self-extracting: RAR5 behind rar 7's own Linux module, RAR4 behind a stub.
    make("rar5-sfx", RAR5, ["-ma5", "-m3", "-sfx"], base, archive="setup.exe")
    with tempfile.TemporaryDirectory() as tmp:
        stub = os.path.join(tmp, "stub.sfx")
        with open(stub, "wb") as f:
            f.write(b"#!/bin/sh\necho 'a stub of the test corpus'\nexit 1\n" + b"\0" * 3000)
        make("rar4-sfx", RAR4, ["-ma4", "-m3", "-sfx" + stub], base, archive="setup.exe")
    # An old version of a file kept beside the new one (rar -ver): name;1.
    with tempfile.TemporaryDirectory() as tmp:
        folder = os.path.join(HERE, "rar5-versions")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        arc = os.path.join(folder, "set.rar")
        for text in (b"first version\n", b"second version\n"):
            write_tree(tmp, {"notes.txt": text})
            rar(RAR5, ["a", "-idq", "-ma5", "-ver", arc, "notes.txt"], tmp)
        cases.append(("rar5-versions", "good", "set.rar", "", "", [
            ("file", "notes.txt", "15", hashlib.sha256(b"second version\n").hexdigest()),
            ("file", "notes.txt;1", "14", hashlib.sha256(b"first version\n").hexdigest())]))
    # RAR 2.x: version 20 headers from an MS-DOS host, "\" separated names.
    folder = os.path.join(HERE, "rar2-stored")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    old = [("DOCS", None), ("DOCS\\README.TXT", b"RAR 2.0 readme\r\n" * 30),
           ("NOISE.BIN", noise(rng, 5000))]
    with open(os.path.join(folder, "set.rar"), "wb") as f:
        f.write(rar2_archive(old))
    cases.append(("rar2-stored", "good", "set.rar", "", "", [("dir", "DOCS")] + [
        ("file", n.replace("\\", "/"), str(len(d)), hashlib.sha256(d).hexdigest())
        for n, d in old if d is not None]))

    # -- bad ones --------------------------------------------------------
    def cut(volume, fraction):
        return lambda folder: edit(folder, volume, lambda d: d[:int(len(d) * fraction)])

    def rar5_first_file(d):
        return next(b for b in rar5_blocks(d) if b[3] == 2)

    def rar5_size(delta, length_keep=True):
        def fn(d):
            block = rar5_first_file(d)
            at, length = rar5_file_fields(d, block)
            value, _ = vint(d, at)
            new = value + delta if delta is not None else (1 << (7 * length)) - 1
            d[at:at + length] = vint_bytes(new, length)
            rar5_fix_crc(d, block)
            return d
        return fn

    def rar4_size(value):
        def fn(d):
            block = next(b for b in rar4_blocks(d) if b[2] == 0x74)
            struct.pack_into("<I", d, block[0] + 11, value)
            rar4_fix_crc(d, block)
            return d
        return fn

    def flip(offset_of):
        def fn(d):
            at = offset_of(d)
            d[at] ^= 0x55
            return d
        return fn

    def rar5_data_byte(d):
        block = rar5_first_file(d)
        return block[2] + 10  # inside the first entry's data

    def rar5_header_byte(d):
        return rar5_first_file(d)[1] + 3  # inside the file header, CRC left wrong

    mutate("bad-truncated-data", "rar5-compressed", cut("set.rar", 0.6),
           "the archive ends in the middle of its data")
    mutate("bad-truncated-header", "rar5-stored",
           lambda f: edit(f, "set.rar", lambda d: d[:rar5_first_file(d)[1] + 6]),
           "the archive ends inside its first file header")
    mutate("bad-header-crc", "rar5-stored", lambda f: edit(f, "set.rar", flip(rar5_header_byte)),
           "a file header whose CRC does not match")
    mutate("bad-data-crc", "rar5-stored", lambda f: edit(f, "set.rar", flip(rar5_data_byte)),
           "stored data changed: CRC error")
    mutate("bad-data-crc-rar4", "rar4-compressed",
           lambda f: edit(f, "set.rar", flip(lambda d: len(d) // 2)),
           "compressed data changed")
    mutate("bad-wrong-size", "rar5-stored", lambda f: edit(f, "set.rar", rar5_size(+100)),
           "a file header claims 100 bytes more than its data holds")
    mutate("bad-huge-size", "rar5-compressed", lambda f: edit(f, "set.rar", rar5_size(None)),
           "a file header claims the largest size its field holds")
    mutate("bad-wrong-size-rar4", "rar4-stored",
           lambda f: edit(f, "set.rar", rar4_size(24000 + 777)),
           "a RAR4 file header claims more than its data holds")
    mutate("bad-huge-size-rar4", "rar4-compressed",
           lambda f: edit(f, "set.rar", rar4_size(0xFFFFFFF0)), "a RAR4 size of 4 GB")

    def vint_overflow(d):
        block = rar5_first_file(d)
        return d[:block[0] + 4] + b"\xff" * 11 + d[block[0] + 5:]
    mutate("bad-vint-overflow", "rar5-stored", lambda f: edit(f, "set.rar", vint_overflow),
           "a header size of eleven bytes of continuation")
    mutate("bad-header-size-zero", "rar5-stored",
           lambda f: edit(f, "set.rar",
                          lambda d: d[:rar5_first_file(d)[0] + 4] + b"\x00" +
                          d[rar5_first_file(d)[0] + 4 + len(vint_bytes(0, 1)):]),
           "a header of size zero")
    mutate("bad-missing-volume", "rar5-volumes-part",
           lambda f: os.remove(os.path.join(f, "set.part2.rar")), "the middle volume is missing")
    mutate("bad-missing-last-volume", "rar4-volumes-old",
           lambda f: os.remove(os.path.join(f, "set.r02")), "the last volume is missing")
    mutate("bad-missing-first-volume", "rar4-volumes-old",
           lambda f: os.remove(os.path.join(f, "set.rar")), "the first volume is missing")
    for name, content, note in (("bad-empty", b"", "an empty file"),
                                ("bad-signature-only", b"Rar!\x1a\x07\x01\x00", "a signature"),
                                ("bad-garbage", b"Rar!\x1a\x07\x01\x00" + noise(rng, 3000),
                                 "a signature and noise")):
        folder = os.path.join(HERE, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        open(os.path.join(folder, "set.rar"), "wb").write(content)
        cases.append((name, "bad", "set.rar", "", note, []))

    def no_entries(folder):
        # The main header and the end of the archive, nothing between.
        def fn(d):
            blocks = rar5_blocks(d)
            main = next(b for b in blocks if b[3] == 1)
            end = next(b for b in blocks if b[3] == 5)
            return d[:main[4]] + d[end[0]:end[4]]
        edit(folder, "set.rar", fn)
    mutate("bad-no-entries", "rar5-stored", no_entries, "an archive that lists nothing")
    mutate("bad-wrong-password", "rar5-encrypted", lambda f: None,
           "given the wrong password")
    cases[-1] = cases[-1][:3] + ("not the password",) + cases[-1][4:]
    mutate("bad-wrong-password-headers", "rar4-encrypted-headers", lambda f: None,
           "given the wrong password")
    cases[-1] = cases[-1][:3] + ("not the password",) + cases[-1][4:]
    mutate("bad-no-password", "rar5-encrypted", lambda f: None, "no password given")
    # Names and links that lead out of the folder; the rest still comes out.
    folder = os.path.join(HERE, "bad-traversal-names")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(os.path.join(folder, "set.rar"), "wb") as f:
        f.write(rar2_archive([("..\\..\\zendrik-escaped.txt", b"escaped\n"),
                              ("/tmp/zendrik-corpus-absolute.txt", b"absolute\n"),
                              ("inside.txt", b"stays inside\n")]))
    cases.append(("bad-traversal-names", "bad", "set.rar", "", "names with .. and a root", [
        ("file", "inside.txt", "13", hashlib.sha256(b"stays inside\n").hexdigest())]))
    keep = {"inside.txt": b"stays inside\n"}
    make("bad-link-outside", RAR5, ["-ma5", "-ol"], keep, verdict="bad",
         links=[("up", "../../zendrik-outside"), ("etc", "/etc/passwd")],
         note="links to places outside the folder",
         expect=[("file", "inside.txt", "13", hashlib.sha256(b"stays inside\n").hexdigest())])
    make("bad-link-outside-rar4", RAR4, ["-ma4", "-ol"], keep, verdict="bad",
         links=[("up", "../../zendrik-outside")], note="a RAR4 link outside the folder",
         expect=[("file", "inside.txt", "13", hashlib.sha256(b"stays inside\n").hexdigest())])

    def through_link(folder):
        # A link "d" to the folder's parent, then a file "d/through.txt".
        with tempfile.TemporaryDirectory() as tmp:
            os.symlink("..", os.path.join(tmp, "d"))
            rar(RAR5, ["a", "-idq", "-ma5", "-ol", os.path.join(folder, "set.rar"), "d"], tmp)
            os.remove(os.path.join(tmp, "d"))
            write_tree(tmp, {"d/through.txt": b"through a link\n"})
            rar(RAR5, ["a", "-idq", "-ma5", os.path.join(folder, "set.rar"), "d/through.txt"], tmp)
    make("bad-write-through-link", RAR5, ["-ma5"], keep, verdict="bad", after=through_link,
         note="a link to the parent, then a file through it",
         expect=[("file", "inside.txt", "13", hashlib.sha256(b"stays inside\n").hexdigest())])

    with open(os.path.join(HERE, "corpus.tsv"), "w", encoding="utf-8") as f:
        for name, verdict, first, password, note, exp in cases:
            f.write("\t".join(["case", name, verdict, first, password, note]) + "\n")
            for e in exp:
                f.write("\t".join((e[0], name) + tuple(e[1:])) + "\n")
    print(f"{len(cases)} cases")


if __name__ == "__main__":
    sys.exit(main())
