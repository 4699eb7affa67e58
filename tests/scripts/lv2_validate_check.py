#!/usr/bin/env python3
"""The LV2 bundle as Debian's LV2 tools read it: lv2_validate (the LV2
specifications' own checks through sord_validate) finds no error and gives
no warning over its Turtle files, lv2ls lists both plug-ins and lv2info
lists every port of each: audio, the atom input that takes time:Position,
the latency output, lv2:enabled and the twelve macro controls. Arguments:
source folder, build folder."""
import glob
import sys

import lv2_tools

MACROS = ["mix", "freq", "hype", "time", "sync", "mode", "feedback", "delay_enable", "in", "out", "limit", "random"]


def main():
    build = sys.argv[2]
    bundle = lv2_tools.bundle(build)
    env = lv2_tools.environment(build)
    files = sorted(glob.glob(bundle + "/*.ttl"))
    done = lv2_tools.run(["lv2_validate"] + files, env, check=False)
    text = done.stdout + done.stderr
    print([line for line in text.splitlines() if line.startswith("Found")][-1:])
    if done.returncode != 0 or "Found 0 errors" not in text or "warning" in text.lower() or "error:" in text:
        raise SystemExit("lv2_validate:\n" + text)
    listed = lv2_tools.run(["lv2ls"], env).stdout.split()
    for uri in (lv2_tools.STEREO, lv2_tools.MONO):
        if uri not in listed:
            raise SystemExit("lv2ls does not list " + uri)
    for uri, channels in ((lv2_tools.STEREO, 2), (lv2_tools.MONO, 1)):
        ports = lv2_tools.ports(build, uri)
        symbols = [p.get("symbol") for p in ports]
        audio = ["input_l", "input_r", "output_l", "output_r"] if channels == 2 else ["input", "output"]
        expected = audio + ["control", "latency", "enabled"] + MACROS
        if symbols != expected:
            raise SystemExit("%s ports %r, expected %r" % (uri, symbols, expected))
        by = {p["symbol"]: p for p in ports}
        checks = [
            ("http://lv2plug.in/ns/ext/atom#AtomPort" in by["control"]["types"], "control is an atom port"),
            ("http://lv2plug.in/ns/lv2core#reportsLatency" in by["latency"]["properties"], "latency reported"),
            ("http://lv2plug.in/ns/lv2core#OutputPort" in by["latency"]["types"], "latency is an output"),
            ("http://lv2plug.in/ns/lv2core#toggled" in by["delay_enable"]["properties"], "Delay Enable a toggle"),
            ("http://lv2plug.in/ns/lv2core#toggled" in by["limit"]["properties"], "Limit a toggle"),
            (sorted(by["mode"]["points"].values()) == ["FREE", "SYNC"], "Mode's scale points"),
            (len(by["sync"]["points"]) == 15, "Sync's fifteen lengths"),
            (by["mix"]["minimum"] == 0 and by["mix"]["maximum"] == 100, "Mix in percent"),
            (by["in"]["minimum"] < 0 < by["in"]["maximum"], "In in dB"),
        ]
        for ok, what in checks:
            if not ok:
                raise SystemExit("%s: %s fails: %r" % (uri, what, ports))
        print("%s: %d ports" % (uri, len(ports)))


if __name__ == "__main__":
    main()
