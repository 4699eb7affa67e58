#!/usr/bin/env python3
"""The validator on plug-ins nobody here wrote: every VST 2 plug-in of
Debian's dpf-plugins-vst and zam-plugins packages and every VST 3 bundle of
zam-plugins (scripts/test installs them) through vandrell-host info, render,
run and --conformance, without a display and, where Xvfb is installed, on
a private server's; there one VST 2 and one VST 3 editor are also opened in a real X11
window (editor --x11) and their picture read back. The IEM suite's VST 2
plug-ins (iem-plugin-suite-vst, all on one framework, JUCE) go
through info, render and run without a display and run on the server's;
four of them, an encoder, a dynamics processor, a matrix and a
convolution decoder, through --conformance too (all 21 would add a minute
of one core to CI). Each must end in a
report: the validator never dies (a plug-in's crash is its child's), the
conformance run ends with its count line, and every FAIL names a check.
The grades are compared with the table docs/third-party-vst2.md commits: a
grade worse than the table's fails, any other change is printed. Prints the
table. Skipped when the packages are not installed. Arguments: source
folder, build folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import concurrent.futures
import re

PACKAGES = ("dpf-plugins-vst", "zam-plugins", "iem-plugin-suite-vst")
# Plug-ins of these packages get no conformance run, but for those named.
RUN_ONLY = ("iem-plugin-suite-vst",)
CONFORMANCE_TOO = ("libStereoEncoder.so", "libOmniCompressor.so", "libMatrixMultiplier.so", "libBinauralDecoder.so")
TABLE = os.path.join("docs", "third-party-vst2.md")


def plugins():
    """The VST 2 modules and the VST 3 bundles, or None."""
    found, bundles = [], []
    for package in PACKAGES:
        listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True)
        if listed.returncode != 0:
            return None
        found += [p for p in listed.stdout.split() if p.endswith(".so") and "/vst/" in p]
        bundles += [p for p in listed.stdout.split() if p.endswith(".vst3") and os.path.isdir(p)]
        if package in RUN_ONLY:
            RUN_ONLY_MODULES.update(p for p in listed.stdout.split()
                                    if p.endswith(".so") and os.path.basename(p) not in CONFORMANCE_TOO)
    return [("vst2", m) for m in sorted(set(found))] + [("vst3", b) for b in sorted(set(bundles))]


RUN_ONLY_MODULES = set()


def run(command, env, timeout=900):
    try:
        return subprocess.run(command, capture_output=True, text=True, env=env, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def expected_rows(source):
    """(plug-in, display) -> its cells, from the committed table."""
    rows = {}
    with open(os.path.join(source, TABLE), encoding="utf-8") as table:
        for line in table:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 6 and cells[0] not in ("plug-in", "---"):
                rows[(cells[0], cells[1])] = cells[2:]
    return rows


def fail_set(cell):
    """The checks a conformance cell names as failed."""
    found = re.match(r"\d+ FAIL \((.*)\), \d+ WARN", cell)
    if not found:
        return None
    return set() if found.group(1) == "-" else set(found.group(1).split(", "))


def worse(expected, got):
    """Whether got's grades are worse than expected's (a check that passed
    fails, or a conformance failure the table does not list)."""
    for want, have in zip(expected[:3], got[:3]):
        if want == "ok" and have == "FAIL":
            return True
    want, have = fail_set(expected[3]), fail_set(got[3])
    return have is not None and want is not None and not have <= want


def sweep(host, fmt, module, label, prefix, env, folder, tone, index):
    """One plug-in at one display: its row's cells and what went wrong."""
    name = os.path.basename(module)
    base = (prefix or []) + [host, "--format", fmt, "--module", module]
    out = os.path.join(folder, "%s-%d.wav" % (fmt, index))
    commands = {
        "info": base + ["info"],
        "render": base + ["render", tone, out],
        "run": base + ["run"],
        "conformance": (prefix or []) + [host, "--conformance", "--format", fmt, "--module", module],
    }
    # With a display only what the editor changes: VST 2 its open for every
    # plug-in, and for every fourth the group that opens it twenty times
    # beside a busy audio thread (they all share one editor framework; that
    # group is most of this check's time); VST 3 the group that opens it.
    if prefix is not None:
        del commands["info"], commands["render"]
        if fmt == "vst2":
            groups = "open,concurrent" if index % 4 == 0 else "open"
        else:
            groups = "concurrent"
        commands["conformance"] += ["--only", groups]
    if module in RUN_ONLY_MODULES:
        del commands["conformance"]
    # What each failing command said, for a row worse than the table's.
    result, failures, said = {}, [], []
    started = time.monotonic()
    for what, command in commands.items():
        done = run(command, env)
        if done is None:
            failures.append("%s %s (%s): the validator did not finish" % (name, what, label))
            continue
        if done.returncode < 0 or done.returncode > 1:
            failures.append("%s %s (%s): the validator ended with status %d\n%s" %
                            (name, what, label, done.returncode, done.stderr[-2000:]))
        lines = done.stdout.splitlines()
        if what == "conformance":
            if not lines or " failed, " not in lines[-1]:
                failures.append("%s conformance (%s): no count line" % (name, label))
            said += ["    " + l for l in lines if l.startswith("FAIL ")]
            fails = [l[5:].split(":")[0] for l in lines if l.startswith("FAIL ")]
            warns = [l[5:].split(":")[0] for l in lines if l.startswith("WARN ")]
            result[what] = "%d FAIL (%s), %d WARN" % (len(fails), ", ".join(fails) or "-", len(warns))
        else:
            result[what] = "ok" if done.returncode == 0 else "FAIL"
            if done.returncode != 0:
                said += ["    %s: %s" % (what, l) for l in (done.stdout + done.stderr).splitlines()[-3:]]
    # "not run": with a display only the editor's groups run.
    cells = [result.get("info", "not run"), result.get("render", "not run"), result.get("run", "-"),
             result.get("conformance", "-")]
    return name, cells, failures, time.monotonic() - started, said


def x11_editor(host, fmt, module, prefix, env, folder):
    """The editor in a real X11 window, its picture read back; a fault or None."""
    picture = os.path.join(folder, fmt + "-editor.png")
    done = run(prefix + [host, "--format", fmt, "--module", module, "editor", picture, "--x11"], env, 300)
    if done is None or done.returncode != 0 or not os.path.exists(picture):
        return "%s editor --x11: %s" % (os.path.basename(module),
                                        "did not finish" if done is None else done.stdout[-500:] + done.stderr[-1500:])
    print("editor --x11 %s: %s" % (os.path.basename(module), done.stdout.strip().splitlines()[-1]))
    return None


def start_xvfb():
    """A private Xvfb server (its number picked by the server) and its
    display name, or None."""
    with tempfile.TemporaryFile("w+") as number:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(number.fileno()), "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp"], pass_fds=(number.fileno(),), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        for _ in range(100):
            number.seek(0)
            text = number.read().strip()
            if text:
                return server, ":" + text
            time.sleep(0.1)
    server.kill()
    return None


def main():
    source, build = sys.argv[1], sys.argv[2]
    host = os.path.join(build, "tools", "vandrell-host")
    if not os.path.exists(host):
        raise SystemExit(host + " is not built")
    modules = plugins()
    if modules is None:
        print("skip: %s not installed" % " and ".join(PACKAGES))
        return
    expected = expected_rows(source)
    displays = [("no display", None)]
    server = start_xvfb() if shutil.which("Xvfb") else None
    if server:
        displays.append(("Xvfb", []))
    failures, rows, changes = [], [], []
    # Seconds of plug-in runs per format (two run at a time).
    spent = {"vst2": 0.0, "vst3": 0.0}
    with tempfile.TemporaryDirectory() as folder:
        tone = os.path.join(folder, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", tone, "synth", "0.5", "sine", "440", "vol", "0.5"],
                       check=True)
        for label, prefix in displays:
            env = dict(os.environ)
            # Leaks inside other people's plug-ins (and their GL drivers) are
            # theirs: the sanitizer build's leak report would end each child.
            env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
            if prefix is None:
                env.pop("DISPLAY", None)
            else:
                env["DISPLAY"] = server[1]
            # Two plug-ins at a time (CI has two processors); each format's
            # index counts its own plug-ins.
            with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
                jobs = []
                for fmt in ("vst2", "vst3"):
                    mine = [m for f, m in modules if f == fmt]
                    jobs += [(fmt, pool.submit(sweep, host, fmt, m, label, prefix, env, folder, tone, i))
                             for i, m in enumerate(mine)]
                for fmt, job in jobs:
                    name, cells, faults, seconds, said = job.result()
                    spent[fmt] += seconds
                    failures += faults
                    rows.append("| %s | %s | %s |" % (name, label, " | ".join(cells)))
                    want = expected.get((name, label))
                    if want is None:
                        failures.append("%s (%s) is not in %s" % (name, label, TABLE))
                    elif worse(want, cells):
                        failures.append("%s (%s): %s, worse than the table's %s\n%s" %
                                        (name, label, " | ".join(cells), " | ".join(want), "\n".join(said)))
                    elif want != cells:
                        changes.append("%s (%s): %s, the table has %s" % (name, label, " | ".join(cells),
                                                                          " | ".join(want)))
            if prefix is not None:
                for fmt in ("vst2", "vst3"):
                    first = next(m for f, m in modules if f == fmt)
                    fault = x11_editor(host, fmt, first, prefix, env, folder)
                    if fault:
                        failures.append(fault)
    if server:
        server[0].kill()
        server[0].wait()
    print("| plug-in | display | info | render | run | conformance |")
    print("| --- | --- | --- | --- | --- | --- |")
    print("\n".join(rows))
    print("time: VST 2 %.0f s, VST 3 %.0f s of plug-in runs, two at a time" % (spent["vst2"], spent["vst3"]))
    if changes:
        print("changed from the table (not worse):\n" + "\n".join(changes))
    if failures:
        raise SystemExit("the validator failed on third-party plug-ins:\n" + "\n".join(failures))


if __name__ == "__main__":
    main()
