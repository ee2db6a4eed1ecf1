"""PKZIP's method 1, shrinking: LZW with codes of 9 to 13 bits. Code 256
announces a control code: 1 widens the codes by a bit, 2 frees every
code that is no other code's prefix (a partial clear). New codes take
the lowest free number."""
import collections
import heapq

from lsb_bits import LsbBitWriter

CONTROL, WIDEN, PARTIAL_CLEAR = 256, 1, 2
FIRST_FREE, CODES = 257, 8192


class _Table:
    def __init__(self):
        self.codes = {}  # (prefix code, byte) -> code
        self.entries = {}  # code -> (prefix code, byte)
        self.free = list(range(FIRST_FREE, CODES))  # a heap: the lowest first
        self.children = collections.Counter()

    def full(self):
        return not self.free

    def is_prefix(self, code):
        return code < FIRST_FREE or self.children[code] > 0

    def add(self, prefix, byte):
        if self.free:
            code = heapq.heappop(self.free)
            self.codes[(prefix, byte)] = code
            self.entries[code] = (prefix, byte)
            self.children[prefix] += 1

    def partial_clear(self):
        for code in [c for c in self.entries if self.children[c] == 0]:
            prefix, byte = self.entries.pop(code)
            del self.codes[(prefix, byte)]
            self.children[prefix] -= 1
            heapq.heappush(self.free, code)


def shrink(data, clear_at=(), clear_when_full=True):
    """`clear_at`: code counts after which a partial clear is sent anyway.
    A clear is only sent right after a code that stays in the table (a
    literal or a prefix), so the entry added next never hangs off a freed
    code."""
    out = LsbBitWriter()
    if not data:
        return b""
    table = _Table()
    width = 9

    def emit(code):
        nonlocal width
        while code >= 1 << width:
            out.write(CONTROL, width)
            out.write(WIDEN, width)
            width += 1
        out.write(code, width)

    current, sent = data[0], 0
    for byte in data[1:]:
        if (current, byte) in table.codes:
            current = table.codes[(current, byte)]
            continue
        emit(current)
        sent += 1
        wanted = sent in clear_at or (clear_when_full and table.full())
        if wanted and table.is_prefix(current):
            out.write(CONTROL, width)
            out.write(PARTIAL_CLEAR, width)
            table.partial_clear()
        table.add(current, byte)
        current = byte
    emit(current)
    return out.getvalue()
