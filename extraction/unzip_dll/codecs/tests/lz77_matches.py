"""Greedy LZ77 parsing for the legacy fixture writers: a list of literal
bytes and (distance, length) matches. It need not compress well, only
produce every kind of token."""


def parse(data, max_distance, min_length, max_length, usable=lambda d, n: True,
          zeros_before=False):
    """`usable(distance, length)` vetoes what the format cannot express;
    `zeros_before` lets matches reach into the zeros a decoder assumes
    before the first byte."""
    tokens = []
    heads = {}
    i = 0
    padded = (bytes(max_distance) if zeros_before else b"") + data
    base = max_distance if zeros_before else 0
    if zeros_before:
        for j in range(base):
            heads.setdefault(padded[j:j + min_length], []).append(j)
    while i < len(data):
        best = _longest(padded, base + i, heads, max_distance, min_length,
                        min(max_length, len(data) - i), usable)
        step = best[1] if best else 1
        tokens.append(best if best else data[i])
        for j in range(base + i, base + i + step):
            heads.setdefault(padded[j:j + min_length], []).append(j)
        i += step
    return tokens


def _longest(padded, at, heads, max_distance, min_length, limit, usable):
    best = None
    if limit < min_length:
        return None
    for start in reversed(heads.get(padded[at:at + min_length], [])[-48:]):
        distance = at - start
        if distance > max_distance:
            break
        length = 0
        while length < limit and padded[start + length] == padded[at + length]:
            length += 1
        while length >= min_length and not usable(distance, length):
            length -= 1
        if length >= min_length and (best is None or length > best[1]):
            best = (distance, length)
    return best
