#!/usr/bin/env python3
"""Measures nimbal-unzip against its peers, the machine's floor, every
method and a bare Win32 loop, in one run, and writes the result as a dated
section at the top of docs/performance.md's measurements.

Tables (each can be left out with --only):
  peers    update, many (small.zip), stored and big: ours (and --before),
           bsdtar, 7zz and the floor program (read + inflate on 2 threads +
           write on 2 threads, each phase timed alone in one process)
  methods  the update written by `7zz a -tzip -mm=METHOD -mx=5` (five
           methods) and as xz and Zstandard entries by our own writer:
           ours (and --before) against `7zz x`, wall and CPU
  windows  many small files under wine64: the win64 tool (and
           --before-win) against a bare loop of CreateFileW, WriteFile and
           CloseHandle making the same folders and files
plus the memory of every run of our tools (peak resident, anonymous peak).

Each round runs every archive with every tool, the tools in an order that
turns from round to round (backwards every other round), into a fresh
folder beside the archives (same file system), the archive read once before
so that it sits in the page cache, and a sync after each run; the figures
are medians of the rounds.
The floor's output is checked once per archive against the archive (names,
sizes, CRC-32).

Usage: full_bench.py --tool PATH --floor PATH [--tool-win EXE --bare-loop EXE]
                     [--before PATH] [--before-win EXE] [--rounds N]
                     [--only TABLE|ARCHIVE ...] [--cpus LIST] [--doc PATH] [--plan]
"""
import argparse
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manifest  # noqa: E402
import run as harness  # noqa: E402

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
PEER_ARCHIVES = ["update", "small", "stored", "big"]
METHODS = ["deflate", "deflate64", "bzip2", "lzma", "ppmd", "xz", "zstd"]
TABLES = ["peers", "methods", "windows"]
ALIASES = {"many": "small"}
SHOWN = {"small": "many"}  # the name for small.zip
ANONYMOUS_BOUND_MIB = 64
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"


# --- running one extraction ---------------------------------------------------

def timed(argv, dest, env=None, keep=False, cpus=None):
    """Wall, CPU (user + system) and memory of one run into the new folder DEST.

    GNU time starts the program, so that its peak is not Python's; its
    standard output is kept for the programs that report their own times.
    With CPUS (a taskset list), the run and its threads stay on those CPUs:
    two of them stand for a 2-core machine on a larger one."""
    os.makedirs(dest)
    pin = ["taskset", "-c", cpus] if cpus else []
    report, output = dest + ".rusage", dest + ".stdout"
    start = time.perf_counter()
    with open(output, "wb") as out, open(dest + ".stderr", "wb") as err:
        child = subprocess.Popen(pin + ["/usr/bin/time", "-f", "%M %U %S", "-o", report] + argv,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env)
        anon_kib = 0
        while child.poll() is None:
            anon_kib = max(anon_kib, harness.anonymous_kib(child.pid))
            time.sleep(0.01)
    wall = time.perf_counter() - start
    with open(dest + ".stderr", "rb") as f:
        errors = f.read().decode(errors="replace")
    if child.returncode != 0:
        raise SystemExit(f"{' '.join(argv)} failed with {child.returncode}:\n{errors[-2000:]}")
    with open(report) as f:
        peak_kib, user, system = f.read().split()[-3:]
    with open(output, "rb") as f:
        printed = f.read().decode(errors="replace")
    for path in (report, output, dest + ".stderr"):
        os.remove(path)
    if not keep:
        shutil.rmtree(dest)
    os.sync()  # this run's writes must not slow the next one
    return {"wall": wall, "cpu": float(user) + float(system), "peak_kib": int(peak_kib),
            "anon_kib": anon_kib, "printed": printed}


def reported(printed):
    """The key=value pairs a program of ours printed, as floats."""
    pairs = (word.split("=", 1) for word in printed.split() if "=" in word)
    return {key: float(value) for key, value in pairs}


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# --- what runs ----------------------------------------------------------------

class Tool:
    """How one tool extracts an archive into a folder."""

    def __init__(self, name, argv, env=None, writes_contents=True):
        self.name, self.argv, self.env = name, argv, env
        self.writes_contents = writes_contents  # else only names and sizes are right


def linux_tools(args, archive):
    tools = [Tool("ours", lambda d: [args.tool, archive, "-d", d, "--quiet"])]
    if args.before:
        tools.append(Tool("before", lambda d: [args.before, archive, "-d", d, "--quiet"]))
    return tools


def seven_zip(archive):
    return Tool("7zz", lambda d: ["7zz", "x", "-y", "-bd", "-bso0", "-bsp0", "-o" + d, archive])


def plan_peers(args, archives):
    groups = []
    for name in archives:
        archive = os.path.join(args.archives, name + ".zip")
        floor_list = os.path.join(args.archives, name + ".floor.tsv")
        manifest.write_cached(manifest.floor_lines(archive), archive, floor_list)
        tools = linux_tools(args, archive) + [
            Tool("bsdtar", lambda d, a=archive: ["bsdtar", "-xf", a, "-C", d]),
            seven_zip(archive),
            Tool("floor", lambda d, a=archive, m=floor_list: [args.floor, a, m, d, "2"]),
        ]
        groups.append(("peers", name, archive, tools))
    return groups


def plan_methods(args, methods):
    groups = []
    for name in methods:
        archive = os.path.join(args.archives, "methods", name + ".zip")
        groups.append(("methods", name, archive, linux_tools(args, archive) + [seven_zip(archive)]))
    return groups


def wine_env(prefix):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)  # console programs: no window, no X server needed
    return env


def plan_windows(args, env):
    archive = os.path.join(args.archives, "small.zip")
    bare_list = os.path.join(args.archives, "small.bare.tsv")
    manifest.write_cached(manifest.bare_lines(archive), archive, bare_list)
    win_archive = windows_path(archive)

    def ours(exe):
        return lambda d: [WINE, exe, win_archive, "-d", windows_path(d), "--quiet"]

    tools = [Tool("ours", ours(args.tool_win), env)]
    if args.before_win:
        tools.append(Tool("before", ours(args.before_win), env))
    tools.append(Tool("bare loop", lambda d: [WINE, args.bare_loop, windows_path(bare_list),
                                               windows_path(d)], env, writes_contents=False))
    return [("windows", "small", archive, tools)]


def start_wine(prefix):
    """Makes the prefix once and keeps its wineserver up between runs."""
    env = wine_env(prefix)
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        subprocess.run([WINE, "wineboot", "--init"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([WINESERVER, "-w"], env=env, check=True)
    subprocess.run([WINESERVER, "-p"], env=env, check=True)
    return env


def stop_wine(env):
    subprocess.run([WINESERVER, "-k"], env=env, check=False)


# --- rounds -------------------------------------------------------------------

def measure(groups, rounds, scratch, cpus=None):
    results = {}  # (table, archive, tool) -> [run]
    checked = set()
    shutil.rmtree(scratch, ignore_errors=True)
    for r in range(rounds):
        started = time.perf_counter()
        for table, name, archive, tools in groups:
            harness.warm(archive)
            turn = r % len(tools)
            order = tools[turn:] + tools[:turn]
            # Backwards every other round, so that no tool always runs just
            # after the same one (after the floor, which frees a gigabyte).
            if r % 2:
                order.reverse()
            for tool in order:
                key = (table, name, tool.name)
                dest = os.path.join(scratch, "-".join(key).replace(" ", "-"))
                result = timed(tool.argv(dest), dest, tool.env, keep=key not in checked, cpus=cpus)
                if key not in checked:
                    check_output(archive, dest, tool)
                    checked.add(key)
                results.setdefault(key, []).append(result)
        print(f"round {r + 1}/{rounds} done in {time.perf_counter() - started:.0f} s",
              flush=True)
    return results


def check_output(archive, dest, tool):
    """Stops the run when a tool's first output is not the archive's files:
    a tool that wrote nothing would otherwise look fast."""
    problems = manifest.check(archive, dest, contents=tool.writes_contents)
    shutil.rmtree(dest)
    if problems:
        raise SystemExit(f"{tool.name}: the files differ from {archive}:\n"
                         + "\n".join(problems[:20]))


# --- the report ---------------------------------------------------------------

def median(results, key, field="wall"):
    runs = results.get(key)
    return statistics.median(r[field] for r in runs) if runs else None


def median_reported(results, key, field):
    return statistics.median(reported(r["printed"])[field] for r in results[key])


def seconds(value):
    return "" if value is None else f"{value:.3f}"


def describe(archive):
    with zipfile.ZipFile(archive) as zf:
        entries = [i for i in zf.infolist() if not i.is_dir()]
    size = sum(i.file_size for i in entries)
    methods = sorted({i.compress_type for i in entries})
    kind = {(0,): "stored", (8,): "deflate"}.get(tuple(methods), "methods " + str(methods))
    return len(entries), size, kind, os.path.getsize(archive)


def shown(name):
    return SHOWN.get(name, name)


def peers_table(results, archives_dir, names, before):
    head = ["archive", "bsdtar s", "7-Zip s", "ours s"] + (["before s"] if before else []) + [
        "ours vs fastest peer", "2-core floor s", "ours / floor"] + (
        ["before / floor"] if before else [])
    rows = [head]
    for name in names:
        count, size, kind, _ = describe(os.path.join(archives_dir, name + ".zip"))
        ours = median(results, ("peers", name, "ours"))
        peer = min(median(results, ("peers", name, t)) for t in ("bsdtar", "7zz"))
        floor = median_reported(results, ("peers", name, "floor"), "floor_s")
        speed = peer / ours
        versus = f"{speed:.2f}x faster" if speed >= 1 else f"{1 / speed:.2f}x slower"
        files = f"{count:,} file{'s' if count > 1 else ''}"
        row = [f"{shown(name)} ({files}, {size / 1e6:,.0f} MB, {kind})",
               seconds(median(results, ("peers", name, "bsdtar"))),
               seconds(median(results, ("peers", name, "7zz"))), seconds(ours)]
        if before:
            row.append(seconds(median(results, ("peers", name, "before"))))
        row += [versus, seconds(floor), f"{ours / floor:.2f}"]
        if before:
            row.append(f"{median(results, ('peers', name, 'before')) / floor:.2f}")
        rows.append(row)
    return markdown(rows, left=1)


def floor_table(results, names):
    rows = [["archive", "read s", "inflate s (2 threads)", "write s (2 threads)", "floor s",
             "floor program wall s"]]
    for name in names:
        key = ("peers", name, "floor")
        phases = [median_reported(results, key, f) for f in ("read_s", "inflate_s", "write_s")]
        rows.append([shown(name)] + [seconds(p) for p in phases] + [
            seconds(median_reported(results, key, "floor_s")), seconds(median(results, key))])
    return markdown(rows, left=1)


def methods_table(results, archives_dir, names, before):
    rows = [["method", "archive MB", "ours s", "ours CPU s", "7-Zip s", "7-Zip CPU s"]
            + (["before s", "before CPU s"] if before else [])
            + ["ours / 7-Zip wall", "ours / 7-Zip CPU"]]
    for name in names:
        _, _, _, archive_size = describe(os.path.join(archives_dir, "methods", name + ".zip"))
        values = {t: (median(results, ("methods", name, t)),
                      median(results, ("methods", name, t), "cpu"))
                  for t in ("ours", "7zz") + (("before",) if before else ())}
        row = [name, f"{archive_size / 1e6:.0f}", *map(seconds, values["ours"]),
               *map(seconds, values["7zz"])]
        if before:
            row += list(map(seconds, values["before"]))
        row += [f"{values['ours'][0] / values['7zz'][0]:.2f}",
                f"{values['ours'][1] / values['7zz'][1]:.2f}"]
        rows.append(row)
    return markdown(rows, left=1)


def windows_table(results, before):
    loop = median(results, ("windows", "small", "bare loop"))
    inner = median_reported(results, ("windows", "small", "bare loop"), "loop_s")
    rows = [["archive", "bare loop s", "its loop alone s", "ours s", "ours / loop"]
            + (["before s", "before / loop"] if before else [])]
    ours = median(results, ("windows", "small", "ours"))
    row = ["many (small.zip)", seconds(loop), seconds(inner), seconds(ours), f"{ours / loop:.2f}"]
    if before:
        theirs = median(results, ("windows", "small", "before"))
        row += [seconds(theirs), f"{theirs / loop:.2f}"]
    rows.append(row)
    return markdown(rows, left=1)


def memory_table(results):
    rows = [["table", "archive", "tool", "peak MiB", "anonymous MiB",
             f"anonymous ≤ {ANONYMOUS_BOUND_MIB} MiB"]]
    for (table, name, tool), runs in results.items():
        if tool == "floor":
            continue  # holds the whole archive and its output by design
        peak = max(r["peak_kib"] for r in runs) / 1024
        anon = max(r["anon_kib"] for r in runs) / 1024
        bound = ""
        if tool in ("ours", "before"):
            bound = "yes" if anon <= ANONYMOUS_BOUND_MIB else "**no**"
        rows.append([table, shown(name), tool, f"{peak:.1f}", f"{anon:.1f}", bound])
    return markdown(rows, left=3)


def markdown(rows, left):
    """A Markdown table; the first LEFT columns left-aligned, the rest right."""
    align = ["---" if i < left else "---:" for i in range(len(rows[0]))]
    lines = [rows[0], align] + rows[1:]
    return "\n".join("| " + " | ".join(str(c) for c in line) + " |" for line in lines)


# --- the machine --------------------------------------------------------------

def first_line(argv):
    try:
        out = subprocess.run(argv, capture_output=True, text=True, timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        return "not found"
    lines = [line.strip() for line in out.splitlines() if line.strip()]
    return lines[0] if lines else "?"


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "?"


def file_system(path):
    found = first_line(["findmnt", "-n", "-o", "FSTYPE,SOURCE", "-T", path]).split()
    if len(found) == 2:
        return f"{found[0]} ({found[1]})"
    return first_line(["stat", "-f", "-c", "%T", path])


def git_commit():
    commit = first_line(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"])
    dirty = subprocess.run(["git", "-C", ROOT, "diff", "--quiet", "HEAD", "--", ".",
                            ":(exclude)docs/performance.md"]).returncode != 0
    return commit + (" with uncommitted changes" if dirty else "")


def machine_state(args):
    return {
        "started": datetime.datetime.now(datetime.timezone.utc),
        "load_before": load_average(),
        "cpu": cpu_model(),
        "cores": os.cpu_count(),
        "kernel": first_line(["uname", "-sr"]),
        "fs": file_system(args.archives),
        "bsdtar": first_line(["bsdtar", "--version"]),
        "7zz": next((line for line in subprocess.run(
            ["7zz"], capture_output=True, text=True).stdout.splitlines()
            if line.startswith("7-Zip")), "?"),
        "wine": first_line([WINE, "--version"]),
        "libdeflate": first_line(["dpkg-query", "-W", "-f", "${Version}",
                                  "libdeflate0:" + first_line(["dpkg", "--print-architecture"])]),
        "ours": f"{first_line([args.tool, '--version'])}, commit {git_commit()}",
        "before": args.before and f"`{args.before}` ({first_line([args.before, '--version'])})",
    }


def section(state, args, tables, peer_names, method_names, results):
    ended = datetime.datetime.now(datetime.timezone.utc)
    minutes = (ended - state["started"]).total_seconds() / 60
    when = state["started"].strftime("%Y-%m-%d %H:%M")
    parts = [
        f"## Against the peers, the floor, by method and the bare Win32 loop ({when} UTC)",
        "",
        f"`{' '.join(['bench/run-bench.sh'] + args.command_line)}`",
        f"(medians of {args.rounds} round{'s' if args.rounds > 1 else ''}; "
        f"{minutes:.0f} min in all). Each tool's first output in the run was checked "
        "against the archive: names, sizes and CRC-32 (the bare loop's names and sizes).",
        "",
        f"- Time: {when} to {ended.strftime('%H:%M')} UTC; load average (1, 5, 15 min) "
        f"{state['load_before']} before, {load_average()} after.",
        f"- Machine: {state['cpu']}, {state['cores']} cores, {state['kernel']}; "
        f"bench/out on {state['fs']}."
        + (f" Every run pinned to CPUs {args.cpus} (taskset)." if args.cpus else ""),
        f"- Ours: {state['ours']}, release build."
        + (f" Before: {state['before']}." if state["before"] else "")
        + (f" Before on Windows: `{args.before_win}`." if args.before_win else ""),
        f"- Peers: {state['bsdtar']}; {state['7zz']}; floor with libdeflate "
        f"{state['libdeflate']}; {state['wine']}.",
    ]
    if "peers" in tables:
        parts += [
            "", "### Peers and floor", "",
            "Wall seconds, archive in the page cache, a fresh destination on the same file "
            "system. The floor is one process of ours that reads the archive (read(2)), "
            "inflates every entry with libdeflate on 2 threads into memory, then writes "
            "every file on 2 threads, each phase timed alone, its buffers allocated and "
            "touched beforehand; the floor is the sum of the three. A tool that overlaps "
            "the phases, or maps the archive and its output files as ours does "
            "(`posix_fallocate` and `mmap` where the floor calls read(2) and write(2)), can "
            "come under it; one entry (big) inflates on one thread whatever the count.", "",
            peers_table(results, args.archives, peer_names, args.before), "",
            floor_table(results, peer_names)]
    if "methods" in tables:
        parts += [
            "", "### By method", "",
            "The update's files written by `7zz a -tzip -mm=METHOD -mx=5`, extracted by ours "
            "and by `7zz x`. CPU is user + system seconds; ours / 7-Zip CPU is the work "
            "each does per core.", "",
            methods_table(results, args.archives, method_names, args.before)]
    if "windows" in tables:
        parts += [
            "", "### Windows: many small files under wine64", "",
            "The win64 build under the same wine64, one prefix, its wineserver kept up "
            "between runs (`WINEDEBUG=-all`), wall time of the whole process. The bare loop "
            "makes the same folders and files (`CreateDirectoryW`, `CreateFileW`, "
            "`WriteFile`, `CloseHandle`, one thread, no decompression); its own clock "
            f"around the loop alone is beside it. Goal: ours within 1.3x of the loop.", "",
            windows_table(results, args.before_win)]
    parts += ["", "### Memory", "",
              "Largest peak resident size over the rounds (mapped files included) and "
              "largest sampled anonymous resident size (every 10 ms), the memory the tool "
              "holds itself.", "", memory_table(results), ""]
    return "\n".join(parts)


def write_doc(doc, text):
    """Puts TEXT before the first measurement section: latest first."""
    lines = []
    if os.path.exists(doc):
        with open(doc, encoding="utf-8") as f:
            lines = f.read().split("\n")
    at = next((i for i, line in enumerate(lines) if line.startswith("## ")), len(lines))
    lines[at:at] = text.rstrip("\n").split("\n") + [""]
    with open(doc, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


# --- main ---------------------------------------------------------------------

def chosen(only):
    """The tables and archives that --only keeps (all when it names none)."""
    only = [ALIASES.get(word, word) for word in (only or [])]
    unknown = [w for w in only if w not in TABLES + PEER_ARCHIVES + METHODS]
    if unknown:
        raise SystemExit(f"--only: unknown {', '.join(unknown)}; known: "
                         f"{' '.join(TABLES + PEER_ARCHIVES + METHODS)} many")
    tables = [t for t in TABLES if t in only] or TABLES
    picked = [w for w in only if w not in TABLES]
    peers = [a for a in PEER_ARCHIVES if not picked or a in picked]
    methods = [m for m in METHODS if not picked or m in picked]
    if "small" not in peers:
        tables = [t for t in tables if t != "windows"]
    tables = [t for t in tables if (t != "peers" or peers) and (t != "methods" or methods)]
    if not tables:
        raise SystemExit("--only: no table left with these archives (windows needs small)")
    return tables, peers, methods


def parse(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", help="the release nimbal-unzip")
    parser.add_argument("--floor", help="bench_floor")
    parser.add_argument("--tool-win", help="the win64 nimbal-unzip.exe")
    parser.add_argument("--bare-loop", help="bench_bare_loop.exe")
    parser.add_argument("--before", help="another nimbal-unzip, shown as 'before'")
    parser.add_argument("--before-win", help="another win64 nimbal-unzip.exe")
    parser.add_argument("--archives", default=os.path.join(BENCH, "out"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--cpus", metavar="LIST",
                        help="run every tool on these CPUs only (taskset -c LIST), say 2,3 "
                             "for a 2-core machine")
    parser.add_argument("--only", nargs="+", metavar="TABLE|ARCHIVE",
                        help=f"tables ({' '.join(TABLES)}) and archives "
                             f"({' '.join(PEER_ARCHIVES + METHODS)}, many = small)")
    parser.add_argument("--doc", default=os.path.join(ROOT, "docs", "performance.md"))
    parser.add_argument("--plan", action="store_true",
                        help="print the tables that would run, and stop")
    parser.add_argument("--command-line", nargs=argparse.REMAINDER, default=[],
                        help=argparse.SUPPRESS)
    return parser.parse_args(argv)


def main():
    args = parse(sys.argv[1:])
    tables, peer_names, method_names = chosen(args.only)
    if args.plan:
        print(" ".join(tables))
        return
    required = ["tool"] + (["floor"] if "peers" in tables else []) + (
        ["tool_win", "bare_loop"] if "windows" in tables else [])
    missing = [f"--{r.replace('_', '-')}" for r in required if not getattr(args, r)]
    if missing:
        raise SystemExit(f"needed for these tables: {' '.join(missing)}")
    for attr in ("tool", "floor", "tool_win", "bare_loop", "before", "before_win", "archives",
                 "doc"):
        if getattr(args, attr):
            setattr(args, attr, os.path.abspath(getattr(args, attr)))
    state = machine_state(args)
    groups = []
    if "peers" in tables:
        groups += plan_peers(args, peer_names)
    if "methods" in tables:
        groups += plan_methods(args, method_names)
    wine = None
    if "windows" in tables:
        wine = start_wine(os.path.join(args.archives, "wineprefix"))
    try:
        if wine:
            groups += plan_windows(args, wine)
        results = measure(groups, args.rounds, os.path.join(args.archives, "scratch"), args.cpus)
    finally:
        if wine:
            stop_wine(wine)
    text = section(state, args, tables, peer_names, method_names, results)
    print(text)
    with open(os.path.join(args.archives, "full-bench.md"), "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join(args.archives, "full-bench.json"), "w") as f:
        json.dump([{"table": k[0], "archive": k[1], "tool": k[2], "runs": v}
                   for k, v in results.items()], f, indent=1)
    write_doc(args.doc, text)
    print(f"written at the top of {args.doc}'s measurements")


if __name__ == "__main__":
    main()
