#!/usr/bin/env python3
"""The layers, checked from the sources: each folder of src/ includes only its own folder and
those its CMakeLists.txt USES, and the pure codecs of vt/ include nothing but the C++ standard
library. The build refuses a wrong include of a file it compiles; this also reads the headers
no source includes yet."""
import pathlib
import re
import sys

src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
project_include = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)
system_include = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.M)
problems = []


def uses_of(folder):
    cmake = (folder / "CMakeLists.txt").read_text()
    libs = set(re.findall(r"kavrin_([a-z_]+)", cmake))
    # Only what kavrin_library lists after USES (and the folder itself) may be seen.
    used = set()
    for call in re.finditer(r"kavrin_library\((.*?)\)", cmake, re.S):
        words = call.group(1).split()
        if "USES" in words:
            used |= {w.removeprefix("kavrin_") for w in words[words.index("USES") + 1:]}
    return used | {folder.name} if libs else {folder.name}


for folder in sorted(p for p in src.iterdir() if p.is_dir()):
    allowed = uses_of(folder)
    if folder.name == "app":  # main.cpp wires the devices in; its own view is in the build
        allowed |= {"tty", "speaker", "vt"}
    for source in sorted(folder.glob("*.[ch]*")):
        text = source.read_text()
        for number, line in enumerate(text.splitlines(), 1):
            if m := project_include.match(line):
                if m.group(1) not in allowed and (src / m.group(1)).is_dir():
                    problems.append(f"{source}:{number}: {folder.name}/ may not include {m.group(1)}/")
            if folder.name == "vt" and (m := system_include.match(line)):
                header = m.group(1)
                if header.endswith(".h") or "/" in header:
                    problems.append(f"{source}:{number}: vt/ includes the system header <{header}>")
        if folder.name == "app" and source.name != "main.cpp":
            for m in project_include.finditer(text):
                if m.group(1) in {"tty", "speaker", "vt"}:
                    problems.append(f"{source}: only main.cpp may include {m.group(1)}/")

for problem in problems:
    print(problem)
print(f"layers: {len(problems)} wrong include{'s' if len(problems) != 1 else ''}")
sys.exit(1 if problems else 0)
