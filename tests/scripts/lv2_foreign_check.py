#!/usr/bin/env python3
"""The validator over other people's LV2 plug-ins (Debian's x42-plugins,
calf-plugins, lsp-plugins-lv2, dragonfly-reverb-lv2): the first plug-in of
every bundle those packages install goes through vandrell-host's
--conformance. vandrell-host never dies (each check group runs in a child,
a plug-in's crash becomes a FAIL line), and every FAIL is of a kind
docs/lv2-validator.md shows to be the plug-in's: allocations on the
processing thread, denormal output, or a crash inside the plug-in's own
code. With VANDRELL_LV2_SWEEP=all every plug-in of the packages goes
through it (docs/lv2-validator.md). Arguments: source folder, build
folder."""
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import lv2_tools

PACKAGES = ["x42-plugins", "calf-plugins", "lsp-plugins-lv2", "dragonfly-reverb-lv2"]
THE_PLUGINS = [
    re.compile(r"^FAIL \w[\w ]*: allocation: \d+ allocations on the processing thread"),
    re.compile(r"^FAIL \w[\w ]*: denormal: \d+ denormal samples"),
    re.compile(r"^FAIL \w[\w ]*: the plug-in crashed with signal \d+ \(SIG\w+\)"),
]


def bundles():
    found = []
    for package in PACKAGES:
        listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True)
        if listed.returncode != 0:
            raise SystemExit("%s is not installed (scripts/common.sh LV2_PACKAGES)" % package)
        found += sorted(l for l in listed.stdout.splitlines() if l.endswith(".lv2") and os.path.isdir(l))
    return found


def main():
    build = sys.argv[2]
    host = os.path.join(build, "tools", "vandrell-host")
    env = lv2_tools.environment(build)

    modules = bundles()
    if os.environ.get("VANDRELL_LV2_SWEEP") == "all":
        modules = [uri for b in modules for uri in re.findall(
            r"^plugin: <([^>]+)>", lv2_tools.run([host, "--format", "lv2", "--module", b, "info"], env).stdout, re.M)]

    def check(bundle):
        done = subprocess.run([host, "--conformance", "--format", "lv2", "--module", bundle, "--timeout", "60"],
                              capture_output=True, text=True, env=env, timeout=600)
        return bundle, done

    problems, counts = [], {"passed": 0, "failed": 0}
    with ThreadPoolExecutor(max_workers=max(1, min(4, os.cpu_count() or 1))) as pool:
        for bundle, done in pool.map(check, modules):
            lines = done.stdout.splitlines()
            if done.returncode not in (0, 1) or not lines or not re.match(r"\d+ failed, \d+ warned", lines[-1]):
                problems.append("%s: vandrell-host ended with %d:\n%s" % (bundle, done.returncode,
                                                                          (done.stdout + done.stderr)[-2000:]))
                continue
            fails = [l for l in lines if l.startswith("FAIL")]
            counts["failed" if fails else "passed"] += 1
            for line in fails:
                if not any(p.match(line) for p in THE_PLUGINS):
                    problems.append("%s: %s" % (bundle, line))
            print("%s: %s" % (bundle, lines[-1]))
    print("%d plug-ins passed, %d failed with the plug-in's faults only" % (counts["passed"], counts["failed"]))
    if problems:
        raise SystemExit("\n".join(problems))


if __name__ == "__main__":
    main()
