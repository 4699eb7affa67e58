#!/usr/bin/env python3
"""Every command-line writer keeps what the user's file was: zaudio --flac,
zimage --png, zdoc --out, vandrell-host render and editor, vandrell-demo.
Per writer and case: a new file gets 0666 less the umask, an old one keeps
its mode and owner, a read-only one is refused (status not 0) and left as
it was, a symbolic link (a relative chain, a dangling one) stays a link and
its target is replaced, a hard-linked name gets a new file while the other
name keeps the old contents, and files named like temporaries ("x.part",
"x.<pid>-0.tmp") are never touched. Arguments: source folder, build folder."""
import math
import os
import struct
import subprocess
import sys
import tempfile

OLD = b"the user's old contents"
CASES = ["new", "private", "group", "owner", "read-only", "link", "chain", "dangling", "hard link",
         "lookalikes"]
MODES = {"private": 0o600, "group": 0o664, "owner": 0o640, "read-only": 0o444, "link": 0o640,
         "chain": 0o600, "hard link": 0o644, "lookalikes": 0o644}


def write_wav(path):
    frames = [(0.3 * math.sin(i * 0.05), -0.2 * math.sin(i * 0.03)) for i in range(2400)]
    data = b"".join(struct.pack("<hh", int(l * 32767), int(r * 32767)) for l, r in frames)
    fmt = struct.pack("<HHIIHH", 1, 2, 48000, 48000 * 4, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def names(folder, ignore):
    return sorted(n for n in os.listdir(folder) if not n.endswith(ignore or "\0"))


def check(writer, command, name, ignore=None):
    """command(path) gives the argument list writing path."""
    mask = os.umask(0o22)
    os.umask(mask)
    for case in CASES:
        with tempfile.TemporaryDirectory() as folder:
            where = "%s, %s" % (writer, case)
            path = os.path.join(folder, name)
            real = os.path.join(folder, "sub", "real" + name)
            expected = [name]
            written = path
            if case in ("link", "chain", "dangling"):
                os.mkdir(os.path.join(folder, "sub"))
                expected.append("sub")
                written = real
                if case != "dangling":
                    with open(real, "wb") as f:
                        f.write(OLD)
                    os.chmod(real, MODES[case])
                if case == "chain":
                    os.symlink("sub/real" + name, os.path.join(folder, "middle"))
                    os.symlink("middle", path)
                    expected.append("middle")
                else:
                    os.symlink(real, path)
            elif case != "new":
                with open(path, "wb") as f:
                    f.write(OLD)
                os.chmod(path, MODES[case])
            if case == "owner" and os.geteuid() == 0:
                os.chown(path, 1234, 4321)
            if case == "hard link":
                os.link(path, os.path.join(folder, "other"))
                expected.append("other")
            lookalikes = [name + ".part", "%s.%d-0.tmp" % (name, os.getpid())]
            if case == "lookalikes":
                for n in lookalikes:
                    with open(os.path.join(folder, n), "wb") as f:
                        f.write(b"a user's file")
                expected += lookalikes
            before = os.stat(written) if os.path.exists(written) else None
            result = subprocess.run(command(path), capture_output=True, text=True)
            if names(folder, ignore) != sorted(expected):
                raise SystemExit("%s: the folder holds %s, wanted %s" % (where, names(folder, ignore), sorted(expected)))
            if case == "read-only":
                if result.returncode == 0 or read(path) != OLD or os.stat(path).st_mode & 0o7777 != 0o444:
                    raise SystemExit("%s: a read-only file was replaced (status %d)" % (where, result.returncode))
                continue
            if result.returncode != 0:
                raise SystemExit("%s: status %d\n%s%s" % (where, result.returncode, result.stdout, result.stderr))
            now = read(written)
            if not now or now == OLD:
                raise SystemExit("%s: nothing new was written" % where)
            after = os.stat(written)
            mode = (0o666 & ~mask) if case in ("new", "dangling") else MODES[case]
            if after.st_mode & 0o7777 != mode:
                raise SystemExit("%s: mode %o, wanted %o" % (where, after.st_mode & 0o7777, mode))
            if case in ("link", "chain", "dangling") and not os.path.islink(path):
                raise SystemExit("%s: the link became a plain file" % where)
            if before and (after.st_uid, after.st_gid) != (before.st_uid, before.st_gid):
                raise SystemExit("%s: the owner changed" % where)
            if case == "hard link" and (after.st_nlink != 1 or read(os.path.join(folder, "other")) != OLD):
                raise SystemExit("%s: a save makes a new file; the other name keeps the old one" % where)
            if case == "lookalikes":
                for n in lookalikes:
                    if read(os.path.join(folder, n)) != b"a user's file":
                        raise SystemExit("%s: %s was touched" % (where, n))


def main():
    build = sys.argv[2]
    tool = lambda name: os.path.join(build, "tools", name)
    module = os.path.join(build, "tests", "modules", "VandrellTest.vst3")
    for path in (tool("zaudio"), tool("zimage"), tool("zdoc"), tool("vandrell-host"), tool("vandrell-demo"), module):
        if not os.path.exists(path):
            raise SystemExit(path + " is not built")
    with tempfile.TemporaryDirectory() as inputs:
        wav = os.path.join(inputs, "in.wav")
        write_wav(wav)
        doc = os.path.join(inputs, "in.xml")
        with open(doc, "w") as f:
            f.write('<settings value="1"/>\n')
        png = os.path.join(inputs, "in.png")
        # Any PNG will do: the editor picture of the test module.
        subprocess.run([tool("vandrell-host"), "--format", "vst3", "--module", module, "editor", png],
                       capture_output=True, check=True)
        check("zaudio", lambda p: [tool("zaudio"), wav, "--flac", p], "out.flac")
        check("zimage", lambda p: [tool("zimage"), png, "--png", p], "out.png")
        check("zdoc", lambda p: [tool("zdoc"), "--to", "zbx", "--out", p, doc], "out.zbx")
        check("vandrell-host render", lambda p: [tool("vandrell-host"), "--format", "vst3", "--module", module,
                                                 "render", wav, p], "out.wav")
        check("vandrell-host editor", lambda p: [tool("vandrell-host"), "--format", "vst3", "--module", module,
                                                 "editor", p], "out.png")
        check("vandrell-demo", lambda p: [tool("vandrell-demo"), os.path.join(sys.argv[1], "tools", "demo",
                                                                             "demo_state.xml"), wav, p],
              "out.wav", ignore="_spectrogram.png")
    print("every writer keeps modes, owners, links and read-only files; hard-linked names get a new file")


if __name__ == "__main__":
    main()
