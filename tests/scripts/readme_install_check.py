#!/usr/bin/env python3
"""The README's install lines as a new user meets them: the lines of the
block under "## Installing on Linux" run one by one, as written, in a
checkout whose build/release is the build folder under test, with a fresh
temporary HOME (no ~/.vst3 or ~/.vst yet); the lines for every user run
without "sudo" and with /usr/ under a temporary root. Each folder then holds
the plug-in alone and whole (the same bytes as the build's), the folder the
README copies from holds only the bundle, and Debian's Ardour scanner
(ardour-vst3-scanner, ardour-vst-scanner) finds the plug-in in the copies
(not a sanitizer build's, which loads only into sanitized processes).
The folders the README says Ardour searches are in Ardour's own default
search paths (read from libardour). Arguments: source folder, build folder."""
import filecmp
import glob
import os
import re
import subprocess
import sys
import tempfile

ARDOUR = "/usr/lib/ardour7"
SCANNERS = {"vst3": os.path.join(ARDOUR, "ardour-vst3-scanner"), "vst2": os.path.join(ARDOUR, "ardour-vst-scanner")}


def install_lines(readme):
    text = open(readme, encoding="utf-8").read()
    section = re.search(r"^## Installing on Linux\n(.*?)(?=^## )", text, re.S | re.M)
    if not section:
        raise SystemExit("the README has no \"## Installing on Linux\" section")
    block = re.search(r"^```\n(.*?)^```", section.group(1), re.S | re.M)
    if not block:
        raise SystemExit("the install section has no command block")
    lines = [l for l in block.group(1).splitlines() if l.strip()]
    if len(lines) < 4:
        raise SystemExit("the install block has %d lines, not one per format and scope" % len(lines))
    return lines


def same_tree(a, b):
    """Whether folder b holds exactly a's files with a's bytes."""
    compare = filecmp.dircmp(a, b)
    if compare.left_only or compare.right_only or compare.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, compare.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in compare.common_dirs)


def ardour_defaults():
    """Ardour's built-in VST 3 and Linux VST search folders."""
    libraries = sorted(glob.glob(os.path.join(ARDOUR, "libardour.so.*")))
    if not libraries:
        return None
    blob = open(libraries[-1], "rb").read()
    runs = [r.decode() for r in re.findall(rb"[\x20-\x7e]{6,}", blob)]
    lxvst = next((r for r in runs if "/usr/lib/lxvst" in r and ":" in r), "")
    # The VST 3 list's text runs into its neighbours in the library: its
    # folders are picked out of it.
    vst3 = next((r for r in runs if "~/.vst3:" in r), "")
    vst3 = re.findall(r"~/\.vst3|/usr(?:/local)?/lib/vst3", vst3[vst3.find("~/.vst3:"):])
    return vst3, lxvst.split(":")


def main():
    source, build = sys.argv[1], sys.argv[2]
    bundle = os.path.join(build, "vst3", "Vandrell.vst3")
    if not os.path.isdir(bundle):
        raise SystemExit(bundle + " is not built")
    # What a user copying the whole folder would install.
    beside = sorted(os.listdir(os.path.join(build, "vst3")))
    if beside != ["Vandrell.vst3"]:
        raise SystemExit("%s/vst3 holds %s, not only Vandrell.vst3" % (build, ", ".join(beside)))
    lines = install_lines(os.path.join(source, "README.md"))
    with tempfile.TemporaryDirectory() as folder:
        home, root, checkout = (os.path.join(folder, n) for n in ("home", "root", "checkout"))
        os.makedirs(home)
        os.makedirs(os.path.join(checkout, "build"))
        os.symlink(os.path.abspath(build), os.path.join(checkout, "build", "release"))
        env = dict(os.environ, HOME=home)
        for line in lines:
            command = re.sub(r"(^|&& )sudo ", r"\1", line)
            command = re.sub(r"(?<=[ =])/usr/", root + "/usr/", command)
            done = subprocess.run(["bash", "-euo", "pipefail", "-c", command], cwd=checkout, env=env,
                                  capture_output=True, text=True, timeout=60)
            if done.returncode != 0:
                raise SystemExit("%r: status %d: %s" % (line, done.returncode, done.stderr.strip()))
        module = os.path.join(bundle, "Contents", "x86_64-linux", "Vandrell.so")
        installed = {"vst3": [os.path.join(home, ".vst3"), os.path.join(root, "usr/lib/vst3")],
                     "vst2": [os.path.join(home, ".vst"), os.path.join(root, "usr/lib/vst")]}
        for fmt, targets in installed.items():
            for target in targets:
                name = "Vandrell.vst3" if fmt == "vst3" else "Vandrell.so"
                shown = sorted(os.listdir(target)) if os.path.isdir(target) else []
                if shown != [name]:
                    raise SystemExit("after the README's lines %s holds %r, not %s" % (target, shown, name))
                copy = os.path.join(target, name)
                whole = same_tree(bundle, copy) if fmt == "vst3" else filecmp.cmp(module, copy, shallow=False)
                if not whole:
                    raise SystemExit(copy + " is not the build's plug-in, whole")
        defaults = ardour_defaults()
        if defaults is None or not all(os.access(s, os.X_OK) for s in SCANNERS.values()):
            print("skip: Ardour's scanners (Debian's ardour) not installed; the copies are whole")
            return
        # A sanitizer build's module loads only into a process with the
        # sanitizers' runtime, which Ardour's scanners lack (scripts/test
        # runs this check on the optimised build too, with Ardour's pass).
        undefined = subprocess.run(["nm", "-D", "--undefined-only", module], capture_output=True, text=True).stdout
        if re.search(r"\b__(asan|ubsan|tsan|sancov)_", undefined):
            print("skip: a sanitizer build's module is no module for Ardour; the copies are whole")
            return
        vst3, lxvst = defaults
        for folder_name, searched in (("~/.vst3", vst3), ("/usr/lib/vst3", vst3), ("/usr/lib/vst", lxvst)):
            if folder_name not in searched:
                raise SystemExit("Ardour does not search %s by default (%s)" % (folder_name, ":".join(searched)))
        if "~/.vst" in lxvst:
            raise SystemExit("Ardour searches ~/.vst by default: the README says it does not")
        scan_env = dict(env, LD_LIBRARY_PATH=ARDOUR)
        for fmt, targets in installed.items():
            name = "Vandrell.vst3" if fmt == "vst3" else "Vandrell.so"
            for target in targets:
                scan = subprocess.run([SCANNERS[fmt], "-f", os.path.join(target, name)], env=scan_env,
                                      capture_output=True, text=True, timeout=120)
                said = scan.stdout + scan.stderr
                if scan.returncode != 0 or not re.search(r"Found Plugin: .*Vandrell", said):
                    raise SystemExit("Ardour's %s scan of %s failed:\n%s" % (fmt, target, said[-2000:]))
    print("the README's %d install lines install whole plug-ins that Ardour's scanners find" % len(lines))


if __name__ == "__main__":
    main()
