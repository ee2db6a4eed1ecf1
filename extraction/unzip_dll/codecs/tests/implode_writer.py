"""PKZIP's method 6, imploding: LZ77 over a 4 or 8 KiB window, its
lengths, distances and (with three trees) literals coded by
Shannon-Fano trees sent first as run-length coded bit lengths."""
import heapq

import lz77_matches
from lsb_bits import LsbBitWriter

BIG_WINDOW, LITERAL_TREE = 0x02, 0x04  # general-purpose flag bits
LONGEST_CODE = 16


def code_lengths(frequencies):
    """Huffman lengths of at most 16 bits for every symbol (each counted
    once more, so all are present and the code is complete)."""
    weights = [f + 1 for f in frequencies]
    while True:
        lengths = _huffman(weights)
        if max(lengths) <= LONGEST_CODE:
            return lengths
        weights = [(w + 1) // 2 for w in weights]


def _huffman(weights):
    heap = [(w, i, [i]) for i, w in enumerate(weights)]
    heapq.heapify(heap)
    lengths = [0] * len(weights)
    serial = len(weights)
    while len(heap) > 1:
        w1, _, a = heapq.heappop(heap)
        w2, _, b = heapq.heappop(heap)
        for symbol in a + b:
            lengths[symbol] += 1
        heapq.heappush(heap, (w1 + w2, serial, a + b))
        serial += 1
    return lengths


def shannon_fano_codes(lengths):
    """The codes PKZIP derives from bit lengths: sorted by length, the
    longest (and among equals the highest symbol) counting up from zero."""
    order = sorted(range(len(lengths)), key=lambda s: (lengths[s], s))
    codes = [0] * len(lengths)
    code = increment = last = 0
    for symbol in reversed(order):
        code += increment
        if lengths[symbol] != last:
            last = lengths[symbol]
            increment = 1 << (LONGEST_CODE - last)
        codes[symbol] = code >> (LONGEST_CODE - lengths[symbol])
    return codes


def tree_bytes(lengths):
    """The bit lengths as runs of at most 16, behind the count of bytes less one."""
    runs = []
    for length in lengths:
        if runs and runs[-1][0] == length and runs[-1][1] < 16:
            runs[-1][1] += 1
        else:
            runs.append([length, 1])
    body = bytes(((count - 1) << 4) | (length - 1) for length, count in runs)
    return bytes([len(body) - 1]) + body


class _Tree:
    def __init__(self, frequencies):
        self.lengths = code_lengths(frequencies)
        self.codes = shannon_fano_codes(self.lengths)

    def write(self, out, symbol):
        out.write_code(self.codes[symbol], self.lengths[symbol])


def implode(data, flags, zeros_before=False):
    """`flags`: the entry's general-purpose bits 1 and 2."""
    big, literals = bool(flags & BIG_WINDOW), bool(flags & LITERAL_TREE)
    low_bits = 7 if big else 6
    minimum = 3 if literals else 2
    tokens = lz77_matches.parse(data, 8192 if big else 4096, minimum, minimum + 63 + 255,
                                zeros_before=zeros_before)
    literal_counts, length_counts, distance_counts = [0] * 256, [0] * 64, [0] * 64
    for token in tokens:
        if isinstance(token, int):
            literal_counts[token] += 1
        else:
            length_counts[min(token[1] - minimum, 63)] += 1
            distance_counts[(token[0] - 1) >> low_bits] += 1
    trees = [_Tree(c) for c in ((literal_counts,) if literals else ()) + (length_counts,
                                                                         distance_counts)]
    out = LsbBitWriter()
    for tree in trees:
        for byte in tree_bytes(tree.lengths):
            out.write(byte, 8)
    literal_tree, length_tree, distance_tree = ([None] if not literals else []) + trees
    for token in tokens:
        if isinstance(token, int):
            out.write(1, 1)
            if literal_tree:
                literal_tree.write(out, token)
            else:
                out.write(token, 8)
            continue
        distance, length = token[0] - 1, token[1] - minimum
        out.write(0, 1)
        out.write(distance & ((1 << low_bits) - 1), low_bits)
        distance_tree.write(out, distance >> low_bits)
        length_tree.write(out, min(length, 63))
        if length >= 63:
            out.write(length - 63, 8)
    return out.getvalue()
