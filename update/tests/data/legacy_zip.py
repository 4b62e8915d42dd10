#!/usr/bin/env python3
"""Small encoders for the two old ZIP methods that no maintained archiver writes any more:
shrinking (method 1) and imploding (method 6), after PKWARE's APPNOTE, plus a plain writer of
archives from prepared members. Used by make_fixtures.py."""

import heapq
import struct
import zlib


class BitWriter:
    """Bits least significant first, as the ZIP methods read them."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, bits):
        self.acc |= (value & ((1 << bits) - 1)) << self.n
        self.n += bits
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def put_code_msb_first(self, code, bits):
        for i in range(bits - 1, -1, -1):
            self.put((code >> i) & 1, 1)

    def finish(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        self.acc = self.n = 0
        return bytes(self.out)


def shrink(data, clear_every=0):
    """LZW with 9..13-bit codes; widens with 256,1 and clears the leaf codes with 256,2 before
    the table is full (decoders refuse to add to a full table) and, with clear_every, after
    every that many codes (then only after a literal code). A clear is sent only where the code
    just sent is no leaf, so the entry that follows the clear has a prefix that survived it.
    Info-ZIP's unzip agrees with clears of a nearly full table; clears of a small table
    (clear_every) it reads differently, so the fixtures use the former only."""
    w = BitWriter()
    width = 9
    parent = {}          # code -> (prefix code, byte)
    lookup = {}          # (prefix code, byte) -> code
    free = 257

    def emit(code):
        nonlocal width
        while code >= (1 << width):
            w.put(256, width)
            w.put(1, width)
            width += 1
        w.put(code, width)

    def partial_clear():
        nonlocal free
        has_child = {p for (p, _) in parent.values() if p >= 257}
        for code in [c for c in parent if c not in has_child]:
            del lookup[parent[code]]
            del parent[code]
        free = 257
        while free in parent:
            free += 1

    if not data:
        return b""
    cur = data[0]
    emitted = 0
    for byte in data[1:]:
        key = (cur, byte)
        if key in lookup:
            cur = lookup[key]
            continue
        emit(cur)
        emitted += 1
        no_leaf = cur < 256 or any(p == cur for (p, _) in parent.values())
        if (no_leaf and free >= 7000) or (cur < 256 and clear_every and emitted % clear_every == 0):
            w.put(256, width)
            w.put(2, width)
            partial_clear()
        assert free < 8192, "no point for a partial clear"
        parent[free] = key
        lookup[key] = free
        free += 1
        while free < 8192 and free in parent:
            free += 1
        cur = byte
    emit(cur)
    return w.finish()


def huffman_lengths(freqs, max_len=16):
    """Complete code lengths for every symbol (all symbols get a code)."""
    n = len(freqs)
    weights = [f + 1 for f in freqs]
    while True:
        heap = [(wt, i, (i,)) for i, wt in enumerate(weights)]
        heapq.heapify(heap)
        lengths = [0] * n
        tie = n
        while len(heap) > 1:
            a = heapq.heappop(heap)
            b = heapq.heappop(heap)
            for s in a[2] + b[2]:
                lengths[s] += 1
            heapq.heappush(heap, (a[0] + b[0], tie, a[2] + b[2]))
            tie += 1
        if max(lengths) <= max_len:
            return lengths
        weights = [wt // 2 + 1 for wt in weights]   # flatten and try again


def shannon_fano_codes(lengths):
    """The codes of the APPNOTE: sort by length (stable), assign from the longest up."""
    order = sorted(range(len(lengths)), key=lambda i: lengths[i])
    codes = [0] * len(lengths)
    code = inc = last = 0
    for i in reversed(order):
        code += inc
        if lengths[i] != last:
            last = lengths[i]
            inc = 1 << (16 - last)
        codes[i] = code >> (16 - lengths[i])
    assert code + inc == 0x10000, "incomplete tree"
    return codes


def tree_description(lengths):
    runs = []
    for length in lengths:
        if runs and runs[-1][0] == length and runs[-1][1] < 16:
            runs[-1][1] += 1
        else:
            runs.append([length, 1])
    assert len(runs) <= 256
    return bytes([len(runs) - 1] + [((count - 1) << 4) | (length - 1) for length, count in runs])


def implode(data, big_dictionary, literal_tree):
    """Greedy LZ77 over a 4 KB or 8 KB dictionary, coded with Shannon-Fano trees."""
    low_bits = 7 if big_dictionary else 6
    window = 8192 if big_dictionary else 4096
    min_match = 3 if literal_tree else 2
    max_match = min_match + 63 + 255
    tokens = []
    i = 0
    heads = {}
    while i < len(data):
        best_len, best_dist = 0, 0
        key = data[i:i + min_match]
        for j in reversed(heads.get(key, [])[-32:]):
            if i - j > window:
                break
            k = 0
            while i + k < len(data) and k < max_match and data[j + k] == data[i + k]:
                k += 1
            if k > best_len:
                best_len, best_dist = k, i - j
        if best_len >= min_match:
            tokens.append(("m", best_len, best_dist))
            step = best_len
        else:
            tokens.append(("l", data[i]))
            step = 1
        for p in range(i, i + step):
            heads.setdefault(data[p:p + min_match], []).append(p)
        i += step

    lit_f, len_f, dist_f = [0] * 256, [0] * 64, [0] * 64
    for t in tokens:
        if t[0] == "l":
            lit_f[t[1]] += 1
        else:
            len_f[min(t[1] - min_match, 63)] += 1
            dist_f[(t[2] - 1) >> low_bits] += 1
    trees = []
    if literal_tree:
        trees.append(huffman_lengths(lit_f))
    trees += [huffman_lengths(len_f), huffman_lengths(dist_f)]
    codes = [shannon_fano_codes(t) for t in trees]
    if literal_tree:
        lit_c, len_c, dist_c = codes
        lit_l, len_l, dist_l = trees
    else:
        len_c, dist_c = codes
        len_l, dist_l = trees

    w = BitWriter()
    head = b"".join(tree_description(t) for t in trees)
    for b in head:
        w.put(b, 8)
    for t in tokens:
        if t[0] == "l":
            w.put(1, 1)
            if literal_tree:
                w.put_code_msb_first(lit_c[t[1]], lit_l[t[1]])
            else:
                w.put(t[1], 8)
        else:
            _, length, dist = t
            d = dist - 1
            w.put(0, 1)
            w.put(d & ((1 << low_bits) - 1), low_bits)
            w.put_code_msb_first(dist_c[d >> low_bits], dist_l[d >> low_bits])
            lv = length - min_match
            code = min(lv, 63)
            w.put_code_msb_first(len_c[code], len_l[code])
            if code == 63:
                w.put(lv - 63, 8)
    return w.finish()


def raw_deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


# --- a plain archive writer ---

DOS_TIME = (11 << 11) | (30 << 5) | (15 // 2)          # 11:30:14
DOS_DATE = ((2021 - 1980) << 9) | (6 << 5) | 15        # 15 June 2021


def archive(members, descriptor=None):
    """members: (name, method, flags, payload, original bytes). descriptor: None, "sig" or
    "nosig" for members with flag bit 3 (sizes and CRC after the data)."""
    local = bytearray()
    central = bytearray()
    for name, method, flags, payload, original in members:
        nb = name.encode()
        crc = zlib.crc32(original) & 0xFFFFFFFF
        offset = len(local)
        if flags & 8:
            hdr_crc = hdr_c = hdr_u = 0
        else:
            hdr_crc, hdr_c, hdr_u = crc, len(payload), len(original)
        local += struct.pack("<4sHHHHHIIIHH", b"PK\3\4", 20, flags, method, DOS_TIME, DOS_DATE,
                             hdr_crc, hdr_c, hdr_u, len(nb), 0) + nb + payload
        if flags & 8:
            if descriptor == "sig":
                local += b"PK\7\x08"
            local += struct.pack("<III", crc, len(payload), len(original))
        central += struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\1\2", 20, 20, flags, method, DOS_TIME,
                               DOS_DATE, crc, len(payload), len(original), len(nb), 0, 0, 0, 0,
                               0x20, offset) + nb
    end = struct.pack("<4sHHHHIIH", b"PK\5\6", 0, 0, len(members), len(members), len(central),
                      len(local), 0)
    return bytes(local + central + end)
