#!/usr/bin/env python3
"""lv2bench (Debian's lilv) runs both LV2 plug-ins of the bundle: each
instantiates with lilv's features, processes ten seconds in blocks of 512
and is timed, with no error. Arguments: source folder, build folder."""
import sys

import lv2_tools


def main():
    build = sys.argv[2]
    lv2_tools.bundle(build)
    env = lv2_tools.environment(build)
    for uri in (lv2_tools.STEREO, lv2_tools.MONO):
        done = lv2_tools.run(["lv2bench", "-b", "512", "-n", "441000", uri], env)
        lines = [line for line in done.stdout.splitlines() if line.split()[-1:] == [uri]]
        if len(lines) != 1 or "error" in (done.stdout + done.stderr).lower():
            raise SystemExit("lv2bench did not time %s:\n%s%s" % (uri, done.stdout, done.stderr))
        seconds = float(lines[0].split()[0])
        print("lv2bench %s: %g s for 441000 frames" % (uri, seconds))
        if not seconds > 0:
            raise SystemExit("no time")


if __name__ == "__main__":
    main()
