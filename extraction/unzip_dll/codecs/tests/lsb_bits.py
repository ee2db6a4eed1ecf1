"""Packs bits into bytes from the lowest bit up, as the PKZIP methods
before deflate read them."""


class LsbBitWriter:
    def __init__(self):
        self.out = bytearray()
        self.bits = 0
        self.count = 0

    def write(self, value, count):
        assert 0 <= value < (1 << count), (value, count)
        self.bits |= value << self.count
        self.count += count
        while self.count >= 8:
            self.out.append(self.bits & 0xFF)
            self.bits >>= 8
            self.count -= 8

    def write_code(self, code, length):
        """A prefix code, its most significant bit first."""
        for shift in range(length - 1, -1, -1):
            self.write((code >> shift) & 1, 1)

    def getvalue(self):
        tail = bytes([self.bits]) if self.count else b""
        return bytes(self.out) + tail
