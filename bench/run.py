#!/usr/bin/env python3
"""Times nimbal-unzip against bsdtar, 7z and Python's zipfile.

Each round extracts every archive with every tool, in an order that changes
from round to round, into a fresh folder beside the archives (same file
system), the archive read once beforehand so that it sits in the page cache.
Prints, per archive and tool: median wall time, throughput of uncompressed
data, peak resident memory (mapped files included) and the sampled peak of
anonymous memory, and the ratio of the fastest peer's median to
ours. Writes the table as Markdown and a bar chart of throughput (SVG, and
PNG when ImageMagick is there).

Usage: run.py --tool PATH_TO_NIMBAL_UNZIP [--archives DIR] [--rounds N]
              [--only NAME ...] [--tools TOOL ...] [--out DIR]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import time
import zipfile

ARCHIVES = ["update", "small", "stored", "big"]


def commands(ours):
    return {
        "nimbal-unzip": lambda a, d: [ours, a, "-d", d, "--quiet"],
        "bsdtar": lambda a, d: ["bsdtar", "-xf", a, "-C", d],
        "7z": lambda a, d: ["7z", "x", "-y", "-bd", "-bso0", "-bsp0", "-o" + d, a],
        "python-zipfile": lambda a, d: ["python3", "-m", "zipfile", "-e", a, d],
    }


def run_once(argv, dest):
    """Wall seconds and peak resident KiB of one extraction.

    GNU time starts the tool: a child forked from this Python process would
    carry Python's resident size into its own peak."""
    os.makedirs(dest)
    report = dest + ".rusage"
    start = time.perf_counter()
    done = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report] + argv,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    anon_kib = 0
    while done.poll() is None:
        anon_kib = max(anon_kib, anonymous_kib(done.pid))
        time.sleep(0.01)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        raise SystemExit(f"{argv[0]} failed with {done.returncode}: {' '.join(argv)}")
    with open(report) as f:
        peak_kib = int(f.read().split()[-1])
    os.remove(report)
    shutil.rmtree(dest)
    os.sync()  # flush this run's writes so that they don't slow the next one
    return wall, peak_kib, anon_kib


def anonymous_kib(time_pid):
    """Resident anonymous KiB of the tool that GNU time runs, 0 if gone.

    The peak resident size counts mapped files too; a tool that maps its
    output is held to the bound by its anonymous memory, sampled here."""
    try:
        with open(f"/proc/{time_pid}/task/{time_pid}/children") as f:
            children = f.read().split()
        total = 0
        for child in children:
            with open(f"/proc/{child}/status") as f:
                for line in f:
                    if line.startswith("RssAnon:"):
                        total += int(line.split()[1])
        return total
    except (OSError, ValueError):
        return 0


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def uncompressed_bytes(path):
    with zipfile.ZipFile(path) as zf:
        return sum(i.file_size for i in zf.infolist())


def measure(args):
    tools = commands(os.path.abspath(args.tool))
    if args.tools:
        tools = {name: tools[name] for name in args.tools}
    results = {}  # (archive, tool) -> [(wall, rss)]
    names = args.only or ARCHIVES
    scratch = os.path.join(args.archives, "scratch")
    shutil.rmtree(scratch, ignore_errors=True)
    for r in range(args.rounds):
        order = list(tools) if r % 2 == 0 else list(reversed(tools))
        for name in names:
            archive = os.path.join(args.archives, name + ".zip")
            warm(archive)
            for tool in order:
                dest = os.path.join(scratch, f"{name}-{tool}")
                results.setdefault((name, tool), []).append(
                    run_once(tools[tool](archive, dest), dest))
        print(f"round {r + 1}/{args.rounds} done", flush=True)
    return names, list(tools), results


def table(names, tools, results, archives_dir):
    rows = ["| archive | tool | median s | MB/s | peak MiB | anonymous MiB | fastest peer / ours |",
            "| --- | --- | ---: | ---: | ---: | ---: | ---: |"]
    chart = []
    for name in names:
        size = uncompressed_bytes(os.path.join(archives_dir, name + ".zip"))
        medians = {t: statistics.median(w for w, _, _ in results[(name, t)]) for t in tools}
        best_peer = min((medians[t] for t in tools if t != "nimbal-unzip"), default=None)
        for t in tools:
            peak = max(rss for _, rss, _ in results[(name, t)]) / 1024
            anon = max(a for _, _, a in results[(name, t)]) / 1024
            mbs = size / 1e6 / medians[t]
            ratio = f"{best_peer / medians[t]:.2f}x" if t == "nimbal-unzip" and best_peer else ""
            rows.append(f"| {name} | {t} | {medians[t]:.3f} | {mbs:.0f} | {peak:.1f} | {anon:.1f} "
                        f"| {ratio} |")
            chart.append((name, t, mbs))
    return "\n".join(rows), chart


def svg_chart(chart):
    colors = {"nimbal-unzip": "#2a7ab0", "bsdtar": "#9a9a9a", "7z": "#c28e2b",
              "python-zipfile": "#6a9a4a"}
    top = max(v for _, _, v in chart)
    bar, gap, left, width = 18, 10, 210, 520
    lines = []
    y = 30
    last = None
    for name, tool, value in chart:
        if name != last:
            y += gap
            lines.append(f'<text x="10" y="{y + 13}" font-weight="bold">{name}</text>')
            y += bar
            last = name
        w = max(1, int(width * value / top))
        lines.append(f'<text x="30" y="{y + 13}">{tool}</text>')
        lines.append(f'<rect x="{left}" y="{y}" width="{w}" height="{bar - 4}" fill="{colors[tool]}"/>')
        lines.append(f'<text x="{left + w + 6}" y="{y + 13}">{value:.0f} MB/s</text>')
        y += bar
    height = y + 20
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="820" height="{height}" '
            f'font-family="sans-serif" font-size="13">'
            f'<rect width="100%" height="100%" fill="white"/>'
            f'<text x="10" y="20" font-size="15">Extraction throughput (uncompressed MB/s, median)</text>'
            + "".join(lines) + "</svg>")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--archives", default=os.path.join(os.path.dirname(__file__), "out"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", nargs="*", help="archive names in the folder, without .zip")
    parser.add_argument("--tools", nargs="*", choices=list(commands("")),
                        help="the tools to run (all by default)")
    parser.add_argument("--out", default=None)
    args = parser.parse_args()
    out = args.out or args.archives
    names, tools, results = measure(args)
    text, chart = table(names, tools, results, args.archives)
    print(text)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "results.md"), "w") as f:
        f.write(text + "\n")
    svg = os.path.join(out, "throughput.svg")
    with open(svg, "w") as f:
        f.write(svg_chart(chart))
    png = os.path.join(out, "throughput.png")
    subprocess.run(["rsvg-convert", svg, "-o", png], check=True)
    print(f"chart: {png}")


if __name__ == "__main__":
    main()
