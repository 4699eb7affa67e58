#!/usr/bin/env python3
""""Random" pressed at the factory state, where the definition stores the
trigger pressed: a host value of 1 (host index 11, with no 0 before it)
changes the render and the saved state in every format, as a FREQ point
does; a click on the dice in the offline host's editor moves the pad (the
host's engine runs between gestures). Arguments: source folder, build
folder."""
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_tools import demo_tools, run_step as run  # noqa: E402
from float_wav import write_float_wav  # noqa: E402
from png_lines import png_lines  # noqa: E402

RATE = 44100
RANDOM = 11
# The dice and the pad in the factory editor, in its pixels (the pad's
# inside: left, top, right, bottom).
DICE = "297,465"
PAD = (190, 204, 404, 418)



def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    build = sys.argv[2]
    _, host, module = demo_tools(build)
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        tone = [0.25 * math.sin(2 * math.pi * 440 * i / RATE) for i in range(2 * RATE)]
        source = os.path.join(folder, "in.wav")
        write_float_wav(source, [tone, tone], RATE)
        for fmt in ("vst3", "vst2", "au", "aax"):
            def render(name, *points):
                out = os.path.join(folder, "%s_%s.wav" % (fmt, name))
                state = os.path.join(folder, "%s_%s.state" % (fmt, name))
                command = [host, "--format", fmt, "--module", module, "render", source, out, "--save-state", state]
                for point in points:
                    command += ["--point", point]
                run(command)
                return read(out), read(state)
            plain = render("plain")
            pressed = render("pressed", "%d:%d:1.0" % (RANDOM, RATE))
            if pressed[0] == plain[0]:
                failures.append("%s: Random at 1.0 left the render as it was" % fmt)
            if pressed[1] == plain[1]:
                failures.append("%s: Random at 1.0 left the saved state as it was" % fmt)
        pictures = []
        for name, gestures in (("still", []), ("clicked", ["--click", DICE])):
            picture = os.path.join(folder, name + ".png")
            # Blocks processed beside an editor, then the module unloaded: clang
            # 14's LeakSanitizer now and then reads the main thread's stale
            # thread-local records of the module at exit and dies ("Tracer
            # caught signal 11"), whatever the code leaks; the leak check of
            # this one step is left to the editor and render checks.
            env = {"ASAN_OPTIONS": (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")}
            run([host, "--format", "vst3", "--module", module, "editor", picture] + gestures, env=env)
            width, _, channels, lines = png_lines(picture)
            left, top, right, bottom = PAD
            pictures.append([bytes(line[left * channels:right * channels]) for line in lines[top:bottom]])
        if pictures[0] == pictures[1]:
            failures.append("a click on the dice left the pad as it was")
    for failure in failures:
        print("FAIL " + failure)
    if failures:
        return 1
    print("ok: Random pressed by a host value or a click moves the pad in every format")
    return 0


if __name__ == "__main__":
    sys.exit(main())
