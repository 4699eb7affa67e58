#!/usr/bin/env python3
"""The README's tool examples as a new user runs them: each command line of
the block under "## Tools" runs as written (the text before its "#"
comment), each tool named with its path build/release/tools/, without the build's tools on PATH, in a checkout whose build/release
is the build folder under test and whose tools/ is the source's, beside the
files the examples name (the demo's input as in.wav, its state as s.xml and
state.xml, in.flac made from in.wav with flac, picture.zimg one of the
product's images). Each must succeed and write what it names; the render's
output must end quiet (its last 50 ms below -60 dBFS: the tail rendered,
no echo cut off). scripts/demo must build every tool the block lists.
Arguments: source folder, build folder."""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from float_wav import read_float_wav  # noqa: E402


def tool_lines(readme):
    text = open(readme, encoding="utf-8").read()
    section = re.search(r"^## Tools\n(.*?)(?=^## )", text, re.S | re.M)
    block = section and re.search(r"^```\n(.*?)^```", section.group(1), re.S | re.M)
    if not block:
        raise SystemExit("the README has no command block under \"## Tools\"")
    return [l.split("#", 1)[0].strip() for l in block.group(1).splitlines()
            if l.strip() and not l.lstrip().startswith("#")]


def main():
    source, build = sys.argv[1], sys.argv[2]
    lines = tool_lines(os.path.join(source, "README.md"))
    tools = [os.path.basename(l.split()[0]) for l in lines]
    # Named with their path: a new user's shell has no build folder on PATH.
    bare = [l for l in lines if not l.startswith("build/release/tools/")]
    if bare:
        raise SystemExit("the README names a tool without its path: " + bare[0])
    demo = open(os.path.join(source, "scripts", "demo"), encoding="utf-8").read()
    targets = re.search(r"cmake --build build/release [^\n]*--target ([^\n]+)", demo)
    missing = [t for t in tools if not targets or t not in targets.group(1).split()]
    if missing:
        raise SystemExit("scripts/demo does not build " + ", ".join(missing))
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "build"))
        os.symlink(os.path.abspath(build), os.path.join(folder, "build", "release"))
        os.symlink(os.path.join(os.path.abspath(source), "tools"), os.path.join(folder, "tools"))
        demo_dir = os.path.join(source, "tools", "demo")
        shutil.copy(os.path.join(demo_dir, "demo_input.wav"), os.path.join(folder, "in.wav"))
        for name in ("s.xml", "state.xml"):
            shutil.copy(os.path.join(demo_dir, "demo_state.xml"), os.path.join(folder, name))
        shutil.copy(os.path.join(source, "src", "product", "images", "Dice.zimg"), os.path.join(folder, "picture.zimg"))
        if shutil.which("flac"):
            subprocess.run(["flac", "-s", "-o", os.path.join(folder, "in.flac"), os.path.join(folder, "in.wav")],
                           check=True)
        env = dict(os.environ, HOME=folder)
        for line in lines:
            if "in.flac" in line and not os.path.exists(os.path.join(folder, "in.flac")):
                print("skip %r: flac not installed" % line)
                continue
            done = subprocess.run(["bash", "-c", line], cwd=folder, env=env, capture_output=True, text=True,
                                  timeout=600)
            if done.returncode != 0:
                raise SystemExit("%r: status %d: %s" % (line, done.returncode, done.stderr.strip()[-2000:]))
            for written in re.findall(r"(?<= )([\w./-]+\.(?:wav|flac|png|zbx)|manual/)(?= |$)", line):
                if written in ("in.wav", "in.flac") or written.startswith("tools/"):
                    continue
                if not os.path.exists(os.path.join(folder, written)):
                    raise SystemExit("%r wrote no %s" % (line, written))
            if " render " in line:
                out = os.path.join(folder, line.split(" render ", 1)[1].split()[1])
                channels = read_float_wav(out)
                last = 44100 // 20
                peak = max(max(abs(v) for v in c[-last:]) for c in channels)
                if peak > 1e-3:
                    raise SystemExit("%r ends at %.1f dBFS in its last 50 ms: the effect's tail is cut off"
                                     % (line, 20 * math.log10(peak)))
    print("the README's %d tool examples run as written" % len(lines))


if __name__ == "__main__":
    main()
