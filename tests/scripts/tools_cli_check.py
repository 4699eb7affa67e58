#!/usr/bin/env python3
"""Every command-line tool as a user meets it, one table: --help and -h
print the usage with status 0; an unknown option or a bad value is named in
one line with status 2; a missing or damaged file is named with status 1;
binary output never goes to a terminal; a WAV file cut short is read with a
warning that says so (by the offline host and zaudio alike). Arguments: source folder, build folder."""
import os
import pty
import struct
import subprocess
import sys
import tempfile


def run(args, stdout=subprocess.PIPE):
    return subprocess.run(args, stdout=stdout, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=300)


def write_wav(path, frames, rate=44100):
    data = b"".join(struct.pack("<hh", int(l * 32767), int(r * 32767)) for l, r in frames)
    fmt = struct.pack("<HHIIHH", 1, 2, rate, rate * 4, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def main():
    source, build = sys.argv[1], sys.argv[2]
    tools = os.path.join(build, "tools")
    tool = {name: os.path.join(tools, name)
            for name in ("vandrell-host", "vandrell-demo", "vandrell-manual", "zdoc", "zaudio", "zimage")}
    scripts = {name: os.path.join(source, "scripts", name) for name in ("demo", "bench", "fuzz")}
    module = os.path.join(build, "tests", "modules", "VandrellTest.vst3")
    for path in list(tool.values()) + list(scripts.values()) + [module]:
        if not os.path.exists(path):
            raise SystemExit(path + " is not built")
    host = [tool["vandrell-host"], "--format", "vst3", "--module", module]
    failures = []

    with tempfile.TemporaryDirectory() as folder:
        def at(name):
            return os.path.join(folder, name)

        wav = at("tone.wav")
        write_wav(wav, [(0.3, -0.3)] * 4410)
        with open(wav, "rb") as f:
            whole = f.read()
        with open(at("cut.wav"), "wb") as f:
            f.write(whole[:len(whole) // 2 + 1])
        with open(at("garbage.wav"), "wb") as f:
            f.write(b"RIFF\x10\0\0\0WAVEjunkjunkjunk")
        with open(at("garbage.png"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + b"\0" * 40)
        with open(at("doc.xml"), "w") as f:
            f.write('<?xml version="1.0"?><State Name="x"><Item Value="1"/></State>\n')
        zbx = run([tool["zdoc"], "--to", "zbx", "--out", at("doc.zbx"), at("doc.xml")])
        if zbx.returncode != 0:
            raise SystemExit("zdoc could not write a ZBX document: " + zbx.stderr.decode())
        with open(at("doc.zbx"), "rb") as f:
            blob = f.read()
        with open(at("cut.zbx"), "wb") as f:
            f.write(blob[:-3])
        with open(at("damaged.xml"), "w") as f:
            f.write("<State><unclosed")
        missing = at("no-such-file.wav")

        # (case, command, status, text in stderr or stdout)
        cases = []
        for name, path in list(tool.items()) + [("scripts/" + n, p) for n, p in scripts.items()]:
            for flag in ("--help", "-h"):
                cases.append((name + " " + flag, [path, flag], 0, "usage" if not name.startswith("scripts/") else ""))
            cases.append((name + " unknown option", [path, "--no-such-option"], 2, "--no-such-option"))
        cases += [
            ("host --rate 0", host + ["info", "--rate", "0"], 2, "--rate"),
            ("host --rate x", host + ["info", "--rate", "x"], 2, "--rate"),
            ("host --block 0", host + ["info", "--block", "0"], 2, "--block"),
            ("host --block 1.5", host + ["info", "--block", "1.5"], 2, "--block"),
            ("host --click x", host + ["editor", at("e.png"), "--click", "x"], 2, "--click"),
            ("host --scale 0", host + ["info", "--scale", "0"], 2, "--scale"),
            ("host --scale abc", host + ["info", "--scale", "abc"], 2, "--scale"),
            ("host --scale 5", host + ["info", "--scale", "5"], 2, "--scale"),
            ("host --tail -1", host + ["render", wav, at("o.wav"), "--tail", "-1"], 2, "--tail"),
            ("host --rate without value", host + ["info", "--rate"], 2, "--rate needs a value"),
            ("host no module", [tool["vandrell-host"], "info"], 2, "--module"),
            ("host missing input", host + ["render", missing, at("o.wav")], 1, missing),
            ("host damaged input", host + ["render", at("garbage.wav"), at("o.wav")], 1, "garbage.wav"),
            ("host missing state", host + ["render", wav, at("o.wav"), "--state", at("none.xml")], 1, "none.xml"),
            ("host damaged state", host + ["render", wav, at("o.wav"), "--state", at("damaged.xml")], 1,
             "damaged.xml"),
            ("host cut-short input", host + ["render", at("cut.wav"), at("o.wav")], 0, "cut short"),
            ("zaudio cut-short input", [tool["zaudio"], at("cut.wav"), "--flac", at("cut.flac")], 0, "cut short"),
            ("zaudio --bits 7", [tool["zaudio"], wav, "--flac", at("o.flac"), "--bits", "7"], 2, "--bits"),
            ("zaudio --bits without --flac", [tool["zaudio"], wav, "--bits", "16"], 2, "--flac"),
            ("zaudio missing", [tool["zaudio"], missing], 1, missing),
            ("zaudio damaged", [tool["zaudio"], at("garbage.wav")], 1, "garbage.wav"),
            ("zimage missing", [tool["zimage"], at("none.png")], 1, "none.png"),
            ("zimage damaged", [tool["zimage"], at("garbage.png")], 1, "garbage.png"),
            ("zdoc unknown form", [tool["zdoc"], "--to", "json", at("doc.xml")], 2, "json"),
            ("zdoc missing", [tool["zdoc"], at("none.xml")], 1, "none.xml"),
            ("zdoc damaged", [tool["zdoc"], at("damaged.xml")], 1, "damaged.xml"),
            ("zdoc cut-short ZBX", [tool["zdoc"], at("cut.zbx")], 1, "cut short"),
            ("demo missing state", [tool["vandrell-demo"], at("none.xml"), wav, at("o.wav")], 1, "none.xml"),
            ("demo missing input", [tool["vandrell-demo"], at("doc.xml"), missing, at("o.wav")], 1, missing),
            ("demo damaged state", [tool["vandrell-demo"], at("damaged.xml"), wav, at("o.wav")], 1, "damaged.xml"),
            ("demo --compare one file", [tool["vandrell-demo"], "--compare", wav], 2, "--compare"),
            ("manual two folders", [tool["vandrell-manual"], at("a"), at("b")], 2, "one FOLDER"),
            ("scripts/demo missing state", [scripts["demo"], at("none.xml")], 1, "none.xml"),
        ]
        for name, command, status, text in cases:
            result = run(command)
            out, err = result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")
            said = out if status == 0 and text == "usage" else err
            fault = None
            if result.returncode != status:
                fault = "status %d, wanted %d" % (result.returncode, status)
            elif text and text not in said and text.lower() not in said.lower():
                fault = "\"%s\" not named" % text
            elif status == 2 and len(err.strip().splitlines()) != 1:
                fault = "%d lines, wanted one" % len(err.strip().splitlines())
            elif status == 0 and text == "usage" and not out.lower().startswith("usage"):
                fault = "the usage does not come first"
            elif "GetStringLength" in err or "Invalid buffer" in err:
                fault = "an internal name in the message"
            if fault:
                failures.append("%s: %s\n  %s\n  stdout: %s\n  stderr: %s" %
                                (name, fault, " ".join(command), out[:300], err[:600]))

        # Binary output never goes to a terminal.
        for name, command in (("zaudio", [tool["zaudio"], wav]), ("zimage", [tool["zimage"], at("e.png")]),
                              ("zdoc zbx", [tool["zdoc"], "--to", "zbx", at("doc.xml")])):
            if name == "zimage":
                picture = run(host + ["editor", at("e.png")])
                if picture.returncode != 0:
                    failures.append("vandrell-host editor failed: " + picture.stderr.decode())
                    continue
            controller, terminal = pty.openpty()
            try:
                result = run(command, stdout=terminal)
            finally:
                os.close(terminal)
            os.set_blocking(controller, False)
            try:
                shown = os.read(controller, 65536)
            except (BlockingIOError, OSError):
                shown = b""
            os.close(controller)
            err = result.stderr.decode(errors="replace")
            if result.returncode != 2 or "terminal" not in err or len(shown) > 0:
                failures.append("%s to a terminal: status %d, %d bytes shown, stderr %s" %
                                (name, result.returncode, len(shown), err))

    if failures:
        raise SystemExit("%d of the tools' cases failed:\n%s" % (len(failures), "\n".join(failures)))
    print("all command-line cases pass")


if __name__ == "__main__":
    main()
