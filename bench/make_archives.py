#!/usr/bin/env python3
"""Writes the four benchmark archives, byte for byte the same on every run.

  update.zip   1,500 files in 60 folders, about 350 MB: binaries, text and
               15 % already-compressed data, deflate level 6
  small.zip    20,000 small files, about 55 MB, deflate level 6
  stored.zip   the same files as update.zip, without compression
  big.zip      one file of about 1 GB, deflate level 6

Usage: make_archives.py OUT_DIR [--only NAME ...] [--scale FACTOR]
"""
import argparse
import os
import random
import zipfile

MB = 1000 * 1000
FIXED_TIME = (2024, 5, 17, 10, 30, 0)
SEEDS = {"update": 11, "small": 12, "stored": 11, "big": 14}

WORDS = (
    "mise jour fichier dossier archive installation nimbal version donnees "
    "configuration module interface fenetre bouton texte valeur resultat "
    "erreur message utilisateur application systeme chemin taille date "
    "the of and to in is that for it as with was on be by this are from"
).split()


def text_pool(rng, size):
    words = []
    total = 0
    while total < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14)))
        words.append(line)
        total += len(line) + 1
    return ("\n".join(words)).encode()[:size]


def binary_pool(rng, size):
    """Machine-code-like bytes: repeated short motifs, small integers, noise."""
    motifs = [rng.randbytes(rng.randint(2, 12)) for _ in range(512)]
    out = bytearray()
    while len(out) < size:
        kind = rng.random()
        if kind < 0.55:
            out += rng.choice(motifs)
        elif kind < 0.8:
            out += rng.randint(0, 255).to_bytes(4, "little")
        elif kind < 0.9:
            out += bytes(rng.randint(1, 24))
        else:
            out += rng.randbytes(rng.randint(1, 16))
    return bytes(out[:size])


class Pools:
    def __init__(self, rng):
        self.rng = rng
        self.text = text_pool(rng, 8 * 1024 * 1024)
        self.binary = binary_pool(rng, 8 * 1024 * 1024)

    def _slice(self, pool, size):
        out = bytearray()
        while len(out) < size:
            start = self.rng.randrange(0, len(pool) - 1)
            out += pool[start:start + min(size - len(out), 1 << 20)]
        return bytes(out)

    def content(self, kind, size):
        if kind == "text":
            return self._slice(self.text, size)
        if kind == "binary":
            return self._slice(self.binary, size)
        return self.rng.randbytes(size)  # already compressed


def update_files(seed, scale):
    """(name, kind, size) for the realistic application update."""
    rng = random.Random(seed)
    folders = [f"app/module{f:02d}/{rng.choice(['bin', 'res', 'doc', 'lib'])}" for f in range(60)]
    target = 350 * MB * scale
    weights = [rng.lognormvariate(0, 1.4) for _ in range(1500)]
    factor = target / sum(weights)
    files = []
    for i, w in enumerate(weights):
        draw = rng.random()
        kind = "compressed" if draw < 0.15 else ("text" if draw < 0.5 else "binary")
        ext = {"compressed": ".png", "text": ".txt", "binary": ".dll"}[kind]
        files.append((f"{folders[i % 60]}/file{i:04d}{ext}", kind, max(1, int(w * factor))))
    return files


def small_files(seed, scale):
    rng = random.Random(seed)
    count = int(20000 * scale) or 1
    files = []
    for i in range(count):
        size = max(1, int(rng.lognormvariate(7.4, 0.9)))
        kind = "text" if rng.random() < 0.6 else "binary"
        files.append((f"small/d{i % 200:03d}/f{i:05d}.dat", kind, size))
    total = sum(s for _, _, s in files)
    want = 55 * MB * scale
    return [(n, k, max(1, int(s * want / total))) for n, k, s in files]


def write(path, files, method, seed):
    pools = Pools(random.Random(seed))
    tmp = path + ".part"
    with zipfile.ZipFile(tmp, "w", compression=method, compresslevel=6,
                         allowZip64=True) as zf:
        for name, kind, size in files:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = method
            info.external_attr = 0o644 << 16
            with zf.open(info, "w", force_zip64=size > 0x7FFFFFFF) as out:
                left = size
                while left:
                    step = min(left, 16 << 20)
                    out.write(pools.content(kind, step))
                    left -= step
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("--only", nargs="*", default=None)
    parser.add_argument("--scale", type=float, default=1.0,
                        help="shrink every archive (0.01 for a quick try)")
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    plan = {
        "update": (update_files(1, args.scale), zipfile.ZIP_DEFLATED),
        "small": (small_files(2, args.scale), zipfile.ZIP_DEFLATED),
        "stored": (update_files(1, args.scale), zipfile.ZIP_STORED),
        "big": ([("big/one-file.bin", "binary", int(1000 * MB * args.scale))],
                zipfile.ZIP_DEFLATED),
    }
    for name, (files, method) in plan.items():
        if args.only and name not in args.only:
            continue
        path = os.path.join(args.out_dir, name + ".zip")
        if os.path.exists(path):
            print(f"{path}: already there")
            continue
        write(path, files, method, seed=SEEDS[name])
        print(f"{path}: {os.path.getsize(path) / MB:.1f} MB")


if __name__ == "__main__":
    main()
