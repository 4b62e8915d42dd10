#!/usr/bin/env python3
"""Makes the ZIP fixtures of the reader's tests from the texts in src/ and checks every one of
them with Info-ZIP's `unzip -t` (Debian's unzip). Run from anywhere; needs zip and unzip.

  zip-stored.zip, zip-deflated.zip   Debian's zip (-0, -9), with a folder entry sub/
  py-stored.zip, py-deflated.zip     Python's zipfile
  py-stream.zip                      zipfile on a stream: sizes after the data, "PK 7 8" descriptor
  descriptor-nosig.zip               sizes after the data, descriptor without its signature
  shrunk.zip                         method 1: widening to 13 bits, partial clearing of a full table
  imploded.zip                       method 6, all four dictionary/tree variants
  sfx-absolute.exe                   a program with an archive appended, offsets made absolute (zip -A)
"""

import io
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

import legacy_zip as L

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "src")
STAMP = 1623756614  # 15 June 2021 11:30:14 UTC


def make_sources():
    os.makedirs(os.path.join(SRC, "sub"), exist_ok=True)
    with open(os.path.join(SRC, "PLUGIN.TXT"), "wb") as f:
        f.write(b"[Plugin]\r\nName=Sample plugin\r\n" + b"Line of the plugin body.\r\n" * 20)
    with open(os.path.join(SRC, "sub", "a.txt"), "wb") as f:
        f.write(b"a file in a folder\n" * 8)
    # Text with enough different words that the shrinker fills its table and the imploder
    # uses long distances.
    rnd = random.Random(25)
    words = ["".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9)))
             for _ in range(1500)]
    text = " ".join(rnd.choice(words) for _ in range(9000)).encode()
    with open(os.path.join(SRC, "sample.txt"), "wb") as f:
        f.write(text + bytes(range(256)) + b"\0" * 700)
    for root, _, files in os.walk(SRC):
        for name in files + [""]:
            os.utime(os.path.join(root, name), (STAMP, STAMP))


def read(rel):
    with open(os.path.join(SRC, rel), "rb") as f:
        return f.read()


def out(name):
    return os.path.join(HERE, name)


def debian_zip(name, level):
    target = out(name)
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(["zip", "-q", "-X", level, target, "PLUGIN.TXT", "sub/", "sub/a.txt"],
                   cwd=SRC, check=True, env=dict(os.environ, TZ="UTC"))


def python_zip(name, method):
    with zipfile.ZipFile(out(name), "w", method) as z:
        for rel in ("PLUGIN.TXT", "sub/a.txt", "sample.txt"):
            z.writestr(zipfile.ZipInfo(rel, (2021, 6, 15, 11, 30, 14)), read(rel), method)


class Unseekable(io.RawIOBase):
    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def python_stream():
    sink = Unseekable()
    with zipfile.ZipFile(sink, "w", zipfile.ZIP_DEFLATED) as z:
        for rel in ("PLUGIN.TXT", "sample.txt"):
            z.writestr(zipfile.ZipInfo(rel, (2021, 6, 15, 11, 30, 14)), read(rel), zipfile.ZIP_DEFLATED)
    with open(out("py-stream.zip"), "wb") as f:
        f.write(sink.data)


def own(name, members, descriptor=None):
    with open(out(name), "wb") as f:
        f.write(L.archive(members, descriptor))


def sfx_absolute():
    # A stand-in program: an MZ header and filler, as a self-extracting stub would be.
    stub = b"MZ" + bytes(range(250)) * 2
    work = tempfile.mkdtemp()
    try:
        path = os.path.join(work, "sfx.exe")
        with open(path, "wb") as f, open(out("zip-deflated.zip"), "rb") as z:
            f.write(stub + z.read())
        subprocess.run(["zip", "-q", "-A", path], check=True)
        shutil.copy(path, out("sfx-absolute.exe"))
    finally:
        shutil.rmtree(work)


def main():
    make_sources()
    debian_zip("zip-stored.zip", "-0")
    debian_zip("zip-deflated.zip", "-9")
    python_zip("py-stored.zip", zipfile.ZIP_STORED)
    python_zip("py-deflated.zip", zipfile.ZIP_DEFLATED)
    python_stream()
    sample, plugin = read("sample.txt"), read("PLUGIN.TXT")
    own("descriptor-nosig.zip", [("PLUGIN.TXT", 8, 8, L.raw_deflate(plugin), plugin),
                                 ("sample.txt", 8, 8, L.raw_deflate(sample), sample)], "nosig")
    own("shrunk.zip", [("sample.txt", 1, 0, L.shrink(sample), sample),
                       ("PLUGIN.TXT", 1, 0, L.shrink(plugin), plugin)])
    own("imploded.zip", [("imp-4k-2.txt", 6, 0, L.implode(sample, False, False), sample),
                         ("imp-4k-3.txt", 6, 4, L.implode(sample, False, True), sample),
                         ("imp-8k-2.txt", 6, 2, L.implode(sample, True, False), sample),
                         ("imp-8k-3.txt", 6, 6, L.implode(sample, True, True), sample)])
    sfx_absolute()
    bad = 0
    for name in sorted(os.listdir(HERE)):
        if name.endswith((".zip", ".exe")):
            r = subprocess.run(["unzip", "-tq", out(name)], capture_output=True, text=True)
            print(f"{name}: {r.stdout.strip()}")
            bad += r.returncode != 0
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
