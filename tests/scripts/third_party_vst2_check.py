#!/usr/bin/env python3
"""The validator on VST 2 plug-ins nobody here wrote: every plug-in of
Debian's dpf-plugins-vst and zam-plugins packages (scripts/test installs
them) through vandrell-host info, render, run and --conformance, without a
display and, where xvfb-run is installed, with one. Each must end in a
report: the validator never dies (a plug-in's crash is its child's), the
conformance run ends with its count line, and every FAIL names a check.
Prints the table docs/third-party-vst2.md records. Skipped when the
packages are not installed. Arguments: source folder, build folder."""
import os
import shutil
import subprocess
import sys
import tempfile

PACKAGES = ("dpf-plugins-vst", "zam-plugins")


def plugins():
    found = []
    for package in PACKAGES:
        listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True)
        if listed.returncode != 0:
            return None
        found += [p for p in listed.stdout.split() if p.endswith(".so") and "/vst/" in p]
    return sorted(set(found))


def run(command, env, timeout=900):
    try:
        return subprocess.run(command, capture_output=True, text=True, env=env, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def main():
    build = sys.argv[2]
    host = os.path.join(build, "tools", "vandrell-host")
    if not os.path.exists(host):
        raise SystemExit(host + " is not built")
    modules = plugins()
    if modules is None:
        print("skip: %s not installed" % " and ".join(PACKAGES))
        return
    displays = [("no display", None)]
    if shutil.which("xvfb-run"):
        displays.append(("Xvfb", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"]))
    failures, rows = [], []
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
            for module in modules:
                name = os.path.basename(module)
                base = (prefix or []) + [host, "--format", "vst2", "--module", module]
                commands = {
                    "info": base + ["info"],
                    "render": base + ["render", tone, os.path.join(folder, "out.wav")],
                    "run": base + ["run"],
                    "conformance": (prefix or []) + [host, "--conformance", "--format", "vst2", "--module", module],
                }
                # With a display only what the editor changes: its open for
                # every plug-in, and for every fourth the group that opens it
                # twenty times beside a busy audio thread. They all share one
                # editor framework; that group is most of this check's time.
                if prefix is not None:
                    del commands["info"], commands["render"]
                    groups = "open,concurrent" if modules.index(module) % 4 == 0 else "open"
                    commands["conformance"] += ["--only", groups]
                result = {}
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
                        fails = [l[5:].split(":")[0] for l in lines if l.startswith("FAIL ")]
                        warns = [l[5:].split(":")[0] for l in lines if l.startswith("WARN ")]
                        result[what] = "%d FAIL (%s), %d WARN" % (len(fails), ", ".join(fails) or "-", len(warns))
                    else:
                        result[what] = "ok" if done.returncode == 0 else "FAIL"
                # "not run": with a display only the editor's groups run.
                rows.append("| %s | %s | %s | %s | %s | %s |" % (name, label, result.get("info", "not run"),
                                                              result.get("render", "not run"), result.get("run", "-"),
                                                              result.get("conformance", "-")))
    print("| plug-in | display | info | render | run | conformance |")
    print("| --- | --- | --- | --- | --- | --- |")
    print("\n".join(rows))
    if failures:
        raise SystemExit("the validator failed on third-party plug-ins:\n" + "\n".join(failures))


if __name__ == "__main__":
    main()
