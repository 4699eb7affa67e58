#!/usr/bin/env python3
"""A saved state cut short or damaged, as a user meets it in the tools: the
demo's state cut in the middle of a value (600 of its bytes), the same with
a character in a value that is no hexadecimal digit, and the product's state
as ZBX cut inside a name. vandrell-demo, vandrell-host --state (VST 3 and
VST 2, whose host reads no answer from effSetChunk) and zdoc each fail with
status 1, name the file and say in plain words what was wrong; none quotes
a reader's internal name, and the whole state still loads. A slot stored
with fewer macro values than it has loads as the product reads it, with a
warning that says so. Arguments:
source folder, build folder."""
import os
import subprocess
import sys
import tempfile


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                          timeout=300)


def main():
    source, build = sys.argv[1], sys.argv[2]
    tools = os.path.join(build, "tools")
    demo, host, zdoc = (os.path.join(tools, n) for n in ("vandrell-demo", "vandrell-host", "zdoc"))
    module = os.path.join(build, "vst3", "Vandrell.vst3")
    for path in (demo, host, zdoc, module):
        if not os.path.exists(path):
            raise SystemExit(path + " is not built")
    state = os.path.join(source, "tools", "demo", "demo_state.xml")
    wav = os.path.join(source, "tools", "demo", "demo_input.wav")
    with open(state, "rb") as f:
        whole = f.read()
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        def at(name):
            return os.path.join(folder, name)

        with open(at("cut.xml"), "wb") as f:
            f.write(whole[:600])
        value = whole.index(b"<a>") + 3 + 10
        with open(at("nonhex.xml"), "wb") as f:
            f.write(whole[:value] + b"Q" + whole[value + 1:])
        # Five doubles and half of a sixth in slot A: read as stored, and said.
        first, end = whole.index(b"<a>") + 3, whole.index(b"</a>")
        with open(at("short.xml"), "wb") as f:
            f.write(whole[:first + 88] + whole[end:])
        made = run([zdoc, "--to", "zbx", "--out", at("state.zbx"), state])
        if made.returncode != 0:
            raise SystemExit("zdoc could not write the state as ZBX: " + made.stderr.decode())
        with open(at("state.zbx"), "rb") as f:
            zbx = f.read()
        # Inside the name of the first attribute after the root's.
        with open(at("cut.zbx"), "wb") as f:
            f.write(zbx[:zbx.index(b"A", 6) + 3])

        def host_render(fmt, name):
            return [host, "--format", fmt, "--module", module, "render", wav, at("o.wav"), "--state", at(name)]

        # (case, command, status, words that must be in stderr)
        cases = []
        for name, words in (("cut.xml", ["cut short", "2 elements still open"]),
                            ("nonhex.xml", ["could not be read", "hexadecimal"]),
                            ("cut.zbx", ["cut short"])):
            cases.append(("demo " + name, [demo, at(name), wav, at("o.wav")], 1, [name, "refused"] + words))
            for fmt in ("vst3", "vst2"):
                cases.append(("host %s %s" % (fmt, name), host_render(fmt, name), 1,
                              [name, "refused", "keeps the state it had"] + words))
        cases += [
            ("zdoc cut.xml", [zdoc, at("cut.xml")], 1, ["cut.xml", "2 elements still open"]),
            ("zdoc cut.zbx", [zdoc, at("cut.zbx")], 1, ["cut.zbx", "cut short"]),
            ("demo short slot", [demo, at("short.xml"), wav, at("o.wav")], 0,
             ["short.xml", "warning", "Slot A holds 5 of its 12 macro control values"]),
            ("host vst2 short slot", host_render("vst2", "short.xml"), 0,
             ["short.xml", "Slot A holds 5 of its 12 macro control values"]),
            ("demo whole state", [demo, state, wav, at("o.wav")], 0, []),
            ("host vst2 whole state", [host, "--format", "vst2", "--module", module, "render", wav, at("o.wav"),
                                       "--state", state], 0, []),
            ("host missing input", [host, "--format", "vst3", "--module", module, "render", at("none.wav"),
                                    at("o.wav")], 1, ["none.wav", "System error: No such file"]),
        ]
        for name, command, status, words in cases:
            result = run(command)
            err = result.stderr.decode(errors="replace")
            fault = None
            if result.returncode != status:
                fault = "status %d, wanted %d" % (result.returncode, status)
            elif any(w not in err for w in words):
                fault = "does not say " + ", ".join('"%s"' % w for w in words if w not in err)
            elif "GetStringLength" in err or "Invalid buffer" in err or " :" in err:
                fault = "an internal name or a stray space in the message"
            if fault:
                failures.append("%s: %s\n  %s\n  stderr: %s" % (name, fault, " ".join(command), err[-800:]))
    if failures:
        raise SystemExit("%d of the damaged-state cases failed:\n%s" % (len(failures), "\n".join(failures)))
    print("all damaged-state cases pass")


if __name__ == "__main__":
    main()
