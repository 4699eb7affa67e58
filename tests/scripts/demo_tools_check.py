#!/usr/bin/env python3
"""The command-line tools as a user meets them: vandrell-demo --compare
passes two equal renders and fails (status 3) on a silent one, on lengths
that differ and on one sample off by more than 1e-5; two silent renders
pass only with the silent input they rendered named; the float WAV files
the offline host writes have the 18-byte "fmt " chunk and a "fact" chunk,
and sox reads them without a warning; both tools answer --help with their
usage and name an unknown option with status 2. Arguments: source folder, build
folder."""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def write_float_wav(path, frames):
    """frames: list of (left, right) floats; written as the tools write."""
    data = b"".join(struct.pack("<ff", l, r) for l, r in frames)
    fmt = struct.pack("<HHIIHHH", 3, 2, 48000, 48000 * 8, 8, 32, 0)
    fact = struct.pack("<I", len(frames))
    body = b"WAVE" + b"fmt " + struct.pack("<I", 18) + fmt + b"fact" + struct.pack("<I", 4) + fact + \
        b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def chunks(path):
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise SystemExit("not a WAV file: " + path)
    found, pos = {}, 12
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        found[tag] = blob[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return found


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def main():
    build = sys.argv[2]
    demo = os.path.join(build, "tools", "vandrell-demo")
    host = os.path.join(build, "tools", "vandrell-host")
    module = os.path.join(build, "tests", "modules", "VandrellTest.vst3")
    for path in (demo, host, module):
        if not os.path.exists(path):
            raise SystemExit(path + " is not built")
    tone = [(0.4 * math.sin(i * 0.03), -0.3 * math.sin(i * 0.021)) for i in range(4800)]
    with tempfile.TemporaryDirectory() as folder:
        a = os.path.join(folder, "a.wav")
        write_float_wav(a, tone)
        cases = [
            ("equal", tone, 0, "agree"),
            ("silent", [(0.0, 0.0)] * len(tone), 3, "silent"),
            ("shorter", tone[:-1], 3, "lengths differ"),
            ("one sample off", tone[:100] + [(tone[100][0] + 2e-5, tone[100][1])] + tone[101:], 3,
             "largest difference"),
        ]
        for name, frames, status, text in cases:
            b = os.path.join(folder, "b.wav")
            write_float_wav(b, frames)
            result = run([demo, "--compare", a, b])
            if result.returncode != status or text not in result.stdout:
                raise SystemExit("compare, %s: status %d, wanted %d with \"%s\":\n%s%s" %
                                 (name, result.returncode, status, text, result.stdout, result.stderr))
        # Two silent renders agree when the input they rendered is silent.
        quiet = os.path.join(folder, "quiet.wav")
        write_float_wav(quiet, [(0.0, 0.0)] * 44)
        for name, args, status, text in [("silent renders of silence", [quiet, quiet, quiet], 0, "both silent"),
                                         ("silent renders, no input named", [quiet, quiet], 3, "silent"),
                                         ("silent renders of a tone", [quiet, quiet, a], 3, "silent")]:
            result = run([demo, "--compare"] + args)
            if result.returncode != status or text not in result.stdout:
                raise SystemExit("compare, %s: status %d, wanted %d with \"%s\":\n%s%s" %
                                 (name, result.returncode, status, text, result.stdout, result.stderr))

        out = os.path.join(folder, "out.wav")
        result = run([host, "--format", "vst3", "--module", module, "render", a, out])
        if result.returncode != 0:
            raise SystemExit("vandrell-host render failed: " + result.stdout + result.stderr)
        found = chunks(out)
        fmt = found.get(b"fmt ")
        if fmt is None or len(fmt) != 18 or struct.unpack("<HHIIHHH", fmt)[0] != 3 or fmt[16:18] != b"\0\0":
            raise SystemExit("the \"fmt \" chunk is not the 18-byte float form: %r" % (fmt,))
        fact = found.get(b"fact")
        if fact is None or struct.unpack("<I", fact)[0] != len(tone):
            raise SystemExit("no \"fact\" chunk with the frame count: %r" % (fact,))
        if shutil.which("sox"):
            result = run(["sox", out, "-n", "stat"])
            if result.returncode != 0 or "WARN" in result.stderr:
                raise SystemExit("sox: " + result.stderr)

    for tool in (demo, host):
        result = run([tool, "--help"])
        if result.returncode != 0 or "usage:" not in result.stdout:
            raise SystemExit("%s --help: status %d\n%s" % (tool, result.returncode, result.stdout))
        result = run([tool, "--no-such-option"])
        if result.returncode != 2 or "--no-such-option" not in result.stderr:
            raise SystemExit("%s with an unknown option: status %d\n%s" % (tool, result.returncode, result.stderr))
    print("compare, WAV chunks and usage texts as expected")


if __name__ == "__main__":
    main()
