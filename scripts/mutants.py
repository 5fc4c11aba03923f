#!/usr/bin/env python3
"""Mutation testing on demand: which small breaks of an area's code do the tests miss?

    scripts/mutants.py AREA [--seed N] [--count N] [--timeout S] [--build DIR]

Changes one operator, constant, condition, return value or statement of the area's sources at
a time, rebuilds in a build folder of its own, runs the tests whose binaries changed (and the
game's tests when the game changed) and puts the file back, also on Ctrl+C or when the tool
is killed (the next run restores a file a crashed run left changed). Prints each mutant as
killed, survived or not compiling, then every survivor's file:line and change: a survivor is
a behaviour no test pins, or an equivalent change to explain. Slow (a rebuild per mutant):
never part of `make test`.
"""

import argparse
import json
import os
import random
import re
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Each area's source folders, old and new layouts alike: those that exist are used.
AREAS = {
    "app": ["src/app"],
    "common": ["src/common"],
    "console": ["src/console"],
    "context": ["src/context"],
    "info": ["src/info"],
    "keys": ["src/keys"],
    "puzzle": ["src/puzzle"],
    "scheme": ["src/scheme"],
    "setup": ["src/setup"],
    "sound": ["src/sound"],
    "speaker": ["src/speaker", "src/console/speaker"],
    "store": ["src/store"],
    "terminal": ["src/vt", "src/tty", "src/console/terminal"],
    "tty": ["src/tty"],
    "vt": ["src/vt"],
}

# A statement that starts with one of these declares something: deleting it cannot compile.
DECLARING = re.compile(
    r"^(return|using|namespace|static|constexpr|const|auto|typedef|template|struct|class|"
    r"enum|case|default|public|private|protected|friend|extern|inline|virtual|explicit|"
    r"break|continue|goto|std::|unsigned|signed|int|long|short|char|bool|double|float|"
    r"void|size_t|[A-Z]\w*(::\w+)*[&*]?\s+\w+\s*[=;({])\b"
)


@dataclass
class Mutant:
    path: Path  # relative to ROOT
    line: int  # 1-based
    column: int  # 0-based, in the line
    before: str
    after: str
    kind: str

    def where(self) -> str:
        return f"{self.path}:{self.line}"

    def change(self) -> str:
        before = self.before.strip() or self.before
        after = self.after.strip() if self.after.strip() else "(deleted)"
        return f"{before}  ->  {after}"


def mask_literals(line: str) -> str:
    """The line with string and character literals blanked out, positions kept."""
    out, quote, escaped = [], None, False
    for ch in line:
        if quote:
            out.append(" " if ch != quote or escaped else ch)
            if ch == quote and not escaped:
                quote = None
            escaped = ch == "\\" and not escaped
        else:
            out.append(ch)
            if ch in "\"'" and not (ch == "'" and out[-2:-1] and out[-2].isalnum()):
                quote, escaped = ch, False
    return "".join(out)


def code_lines(text: str):
    """(line number, line, code part) of each line outside comments and preprocessor lines."""
    in_block = False
    for number, line in enumerate(text.splitlines(), start=1):
        code = mask_literals(line)
        if in_block:
            end = code.find("*/")
            if end < 0:
                continue
            code = " " * (end + 2) + code[end + 2 :]
            in_block = False
        start = code.find("/*")
        if start >= 0 and code.find("*/", start) < 0:
            code, in_block = code[:start], True
        code = re.sub(r"/\*.*?\*/", lambda m: " " * len(m.group()), code)
        comment = code.find("//")
        if comment >= 0:
            code = code[:comment]
        stripped = code.strip()
        if not stripped or stripped.startswith("#") or "static_assert" in stripped:
            continue
        yield number, line, code


# (kind, pattern, replacement) applied at each match of the pattern in a line's code.
OPERATORS = [
    ("relational", r" <= ", " < "),
    ("relational", r" >= ", " > "),
    ("relational", r" < ", " <= "),
    ("relational", r" > ", " >= "),
    ("relational", r" == ", " != "),
    ("relational", r" != ", " == "),
    ("arithmetic", r" \+ ", " - "),
    ("arithmetic", r" - ", " + "),
    ("arithmetic", r" \* ", " / "),
    ("arithmetic", r" / ", " * "),
    ("arithmetic", r" % ", " * "),
    ("arithmetic", r" \+= ", " -= "),
    ("arithmetic", r" -= ", " += "),
    ("boolean", r" && ", " || "),
    ("boolean", r" \|\| ", " && "),
    ("boolean", r"(?<![\w)\]])!(?=[\w(])", ""),
    ("boolean", r"\btrue\b", "false"),
    ("boolean", r"\bfalse\b", "true"),
]
PURE = re.compile(r"\)\s*(const\s*)?= 0;$")  # a pure virtual function, not a value
NUMBER = re.compile(r"(?<![\w.'])\d[\d']*(?![\w.'])")


def line_mutants(path: Path, number: int, line: str, code: str, previous: str):
    found = []
    for kind, pattern, replacement in OPERATORS:
        for match in re.finditer(pattern, code):
            if kind == "boolean" and replacement == "" and code[match.end() :].startswith("="):
                continue
            # Joining strings: the other operator cannot compile.
            if kind == "arithmetic" and '"' in (code[match.start() - 1], code[match.end()]):
                continue
            after = line[: match.start()] + replacement + line[match.end() :]
            found.append(Mutant(path, number, match.start(), line, after, kind))
    for match in NUMBER.finditer(code):
        if PURE.search(code[: match.end() + 1]):
            continue
        value = int(match.group().replace("'", ""))
        new = {0: 1, 1: 0}.get(value, value + 1)
        after = line[: match.start()] + str(new) + line[match.end() :]
        found.append(Mutant(path, number, match.start(), line, after, "constant"))
    stripped = code.strip()
    return_value = re.match(r"\s*return (true|false);", code)
    if return_value:
        flipped = "false" if return_value.group(1) == "true" else "true"
        after = line.replace(f"return {return_value.group(1)};", f"return {flipped};", 1)
        found = [m for m in found if not (m.kind == "boolean" and m.after == after)]
        found.append(Mutant(path, number, 0, line, after, "return value"))
    # A whole statement on its own line, in a function body.
    whole = previous.rstrip().endswith((";", "{", "}")) or not previous.strip()
    if (
        path.suffix == ".cpp"
        and whole
        and stripped.endswith(";")
        and line.startswith("    ")
        and not DECLARING.match(stripped)
        and "(" in stripped
    ):
        indent = line[: len(line) - len(line.lstrip())]
        found.append(Mutant(path, number, 0, line, indent + ";", "statement deletion"))
    return found


def area_files(area: str):
    if area in AREAS:
        folders = [ROOT / d for d in AREAS[area] if (ROOT / d).is_dir()]
    else:
        folders = [ROOT / area] if (ROOT / area).exists() else []
    if not folders:
        sys.exit(f"mutants: no sources for area '{area}' (one of {', '.join(sorted(AREAS))})")
    files = []
    for folder in folders:
        if folder.is_file():
            files.append(folder)
            continue
        # An area's own folder: the layers below it are areas of their own.
        nested = area == "console"
        for f in sorted(folder.iterdir() if nested else folder.rglob("*")):
            if f.suffix in (".cpp", ".h") and f.is_file():
                files.append(f)
    return sorted(files)


def all_mutants(files):
    mutants = []
    for f in files:
        previous = ""
        for number, line, code in code_lines(f.read_text()):
            mutants += line_mutants(f.relative_to(ROOT), number, line, code, previous)
            previous = code
    return mutants


class Restorer:
    """Puts a mutated file back, also after a crash: the original waits in the build folder."""

    def __init__(self, build: Path):
        self.backup = build / "mutants-backup.json"

    def restore_leftover(self):
        if self.backup.exists():
            saved = json.loads(self.backup.read_text())
            (ROOT / saved["path"]).write_text(saved["text"])
            self.backup.unlink()
            print(f"mutants: restored {saved['path']} from an interrupted run")

    def apply(self, mutant: Mutant):
        path = ROOT / mutant.path
        text = path.read_text()
        self.backup.write_text(json.dumps({"path": str(mutant.path), "text": text}))
        lines = text.split("\n")
        assert lines[mutant.line - 1] == mutant.before, f"{mutant.where()} changed meanwhile"
        lines[mutant.line - 1] = mutant.after
        path.write_text("\n".join(lines))

    def restore(self):
        if self.backup.exists():
            saved = json.loads(self.backup.read_text())
            (ROOT / saved["path"]).write_text(saved["text"])
            self.backup.unlink()


RUNNING = set()  # the commands under way, ended at once when the tool is interrupted


def run(cmd, timeout=None, **kwargs):
    with subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          start_new_session=True, **kwargs) as process:
        RUNNING.add(process)
        try:
            output, _ = process.communicate(timeout=timeout)
        except BaseException:  # its time is up, or the tool was interrupted
            end(process)
            raise
        finally:
            RUNNING.discard(process)
        return subprocess.CompletedProcess(cmd, process.returncode, output)


def end(process):
    """Ends a command with everything it started (a build's compilers, a test's children)."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.communicate()


def end_all():
    for process in list(RUNNING):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def configure(build: Path):
    if not (build / "CMakeCache.txt").exists():
        print(f"mutants: configuring {build.relative_to(ROOT)}", flush=True)
    # No benchmarks: they would be relinked for every mutant and run by no test.
    result = run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                  "-DKAVRIN_BENCH=OFF"])
    if result.returncode != 0:
        sys.exit("mutants: configuring failed:\n" + result.stdout)


def build_ok(build: Path, jobs: int) -> bool:
    return run(["cmake", "--build", str(build), "-j", str(jobs)]).returncode == 0


def test_binaries(build: Path):
    """Each test binary with the folder CTest runs it in, and the binaries of the game's tests."""
    listing = run(["ctest", "--test-dir", str(build), "--show-only=json-v1"]).stdout
    binaries = {}
    for test in json.loads(listing[listing.find("{") :]).get("tests", []):
        if not test.get("command"):
            continue
        folder = next((p["value"] for p in test.get("properties", [])
                       if p.get("name") == "WORKING_DIRECTORY"), str(build))
        binaries[Path(test["command"][0])] = Path(folder)
    game_tests = set()
    for link in build.glob("**/CMakeFiles/*.dir/link.txt"):
        if "kavrin_pty_testing" in link.read_text():
            game_tests.add(link.parent.name[: -len(".dir")])
    return binaries, game_tests


def stamps(paths):
    return {p: p.stat().st_mtime_ns if p.exists() else 0 for p in paths}


def changed_binaries(before, binaries, game_tests, game: Path):
    now = stamps(before)
    changed = {p for p in before if now[p] != before[p]}
    return sorted(b for b in binaries if b in changed or (game in changed and b.name in game_tests))


def run_binary(build: Path, binary: Path, folder: Path, timeout: int, shard: int, shards: int):
    """The failed tests of one shard of a binary; the binary's name when it died or timed out
    without naming one."""
    env = dict(os.environ, KAVRIN_BUILD_DIR=str(build), GTEST_TOTAL_SHARDS=str(shards),
               GTEST_SHARD_INDEX=str(shard))
    try:
        result = run([str(binary), "--gtest_brief=1"], timeout=timeout, cwd=folder, env=env)
    except subprocess.TimeoutExpired:
        return {f"{binary.name} (timed out)"}
    failed = set(re.findall(r"^\[  FAILED  \] ([^ ,]+)(?: \(|, where|$)", result.stdout, re.M))
    if result.returncode != 0 and not failed:
        failed.add(f"{binary.name} (status {result.returncode})")
    return failed


def run_tests(build: Path, chosen, binaries, timeout: int, jobs: int):
    """Every failed test of the chosen binaries, each cut into `jobs` shards run side by side."""
    tasks = [(binary, shard) for binary in chosen for shard in range(jobs)]
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        try:
            results = pool.map(
                lambda t: run_binary(build, t[0], binaries[t[0]], timeout, t[1], jobs), tasks)
            return sorted(set().union(*results))
        except KeyboardInterrupt:
            pool.shutdown(wait=False, cancel_futures=True)
            end_all()
            raise


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("area", help="one of: " + ", ".join(sorted(AREAS)) + "; or a path")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=20, help="mutants to try (0: all)")
    parser.add_argument("--timeout", type=int, default=300, help="seconds per test binary")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--build", default="build-mutants", help="its own build folder")
    parser.add_argument("--list", action="store_true", help="only list the sampled mutants")
    args = parser.parse_args()

    build = (ROOT / args.build).resolve()
    build.mkdir(exist_ok=True)
    restorer = Restorer(build)
    restorer.restore_leftover()

    candidates = all_mutants(area_files(args.area))
    sample = list(candidates)
    random.Random(args.seed).shuffle(sample)
    if args.count:
        sample = sample[: args.count]
    sample.sort(key=lambda m: (str(m.path), m.line, m.column))
    print(f"mutants: {args.area}, seed {args.seed}: {len(sample)} of {len(candidates)} candidates")
    if args.list:
        for m in sample:
            print(f"  {m.where()}: {m.kind}: {m.change()}")
        return 0

    # Killing the tool is a Ctrl+C too: the file is put back on the way out.
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    configure(build)
    print("mutants: building the unchanged code", flush=True)
    if not build_ok(build, args.jobs):
        sys.exit("mutants: the unchanged code does not build")
    binaries, game_tests = test_binaries(build)
    game = build / "kavrin"

    # The tests the area reaches, on the unchanged code: a test failing already kills nothing.
    for f in area_files(args.area):
        os.utime(f)
    before = stamps(set(binaries) | {game})
    build_ok(build, args.jobs)
    reached = changed_binaries(before, binaries, game_tests, game)
    failing = set(run_tests(build, reached, binaries, args.timeout, args.jobs))
    print(f"mutants: {len(reached)} test binaries reach the area: "
          + " ".join(b.name for b in reached), flush=True)
    if failing:
        print("mutants: failing already, left out:\n  " + "\n  ".join(sorted(failing)))

    results = {"killed": [], "survived": [], "not compiling": [], "not built": []}
    started = time.monotonic()
    try:
        for index, mutant in enumerate(sample, start=1):
            before = stamps(set(binaries) | {game})
            restorer.apply(mutant)
            try:
                if not build_ok(build, args.jobs):
                    verdict, detail = "not compiling", ""
                else:
                    chosen = changed_binaries(before, binaries, game_tests, game)
                    if not chosen:
                        verdict, detail = "not built", "no test binary changed"
                    else:
                        failed = [f for f in run_tests(build, chosen, binaries, args.timeout,
                                                       args.jobs) if f not in failing]
                        verdict = "killed" if failed else "survived"
                        detail = (f"by {failed[0]}" + (f" and {len(failed) - 1} more"
                                  if len(failed) > 1 else "")) if failed else \
                            f"{len(chosen)} test binaries pass"
            finally:
                restorer.restore()
            results[verdict].append(mutant)
            print(f"[{index}/{len(sample)}] {mutant.where()}: {mutant.kind}: {mutant.change()}"
                  f"\n    {verdict.upper()} {detail}", flush=True)
    except KeyboardInterrupt:
        end_all()
        restorer.restore()
        print("\nmutants: interrupted; the file is restored", flush=True)
        return 130

    compiled = len(results["killed"]) + len(results["survived"])
    print(f"\n{args.area}, seed {args.seed}, count {len(sample)}: "
          + ", ".join(f"{k} {len(v)}" for k, v in results.items())
          + (f"; {100 * len(results['killed']) / compiled:.1f} % of those compiled killed"
             if compiled else "")
          + f" ({time.monotonic() - started:.0f} s)")
    for m in results["survived"]:
        print(f"  survived {m.where()}: {m.change()}")
    for m in results["not built"]:
        print(f"  not built {m.where()}: {m.change()}")
    return 0 if not results["survived"] else 1


if __name__ == "__main__":
    sys.exit(main())
