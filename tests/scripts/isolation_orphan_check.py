#!/usr/bin/env python3
"""An isolated child ends when its host ends: the host runs a plug-in that
hangs in process (the VST 3 case module Hang) in a child, and is then ended
by a signal it catches (SIGTERM, SIGINT) or killed outright (SIGKILL);
within five seconds no process of the child's remains. Arguments: source
folder, build folder."""
import os
import signal
import subprocess
import sys
import time


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as listed:
            return [int(p) for p in listed.read().split()]
    except OSError:
        return []


def alive(pid):
    """Whether the process runs (a zombie waits only to be reaped)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def main():
    build = os.path.abspath(sys.argv[2])
    host = os.path.join(build, "tools", "vandrell-host")
    module = os.path.join(build, "tests", "VandrellRawVST3Hang.so")
    if not os.path.exists(module) or not os.path.exists(host):
        raise SystemExit("the host or the hanging module is not built")
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    faults = []
    cases = [(signal.SIGTERM, ["run"]), (signal.SIGINT, ["run"]),
             (signal.SIGKILL, []), (signal.SIGTERM, [])]
    for ending, command in cases:
        arguments = [host, "--format", "vst3", "--module", module] + command
        if not command:
            arguments += ["--conformance", "--only", "rates"]
        what = "%s (%s)" % (" ".join(command or ["--conformance"]), signal.Signals(ending).name)
        parent = subprocess.Popen(arguments, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        child = None
        try:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and child is None:
                found = children(parent.pid)
                child = found[0] if found else None
                time.sleep(0.05)
            if child is None:
                faults.append("%s: the host started no child" % what)
                continue
            # Long enough to be in the plug-in's process call.
            time.sleep(1.0)
            if not alive(child):
                faults.append("%s: the child ended before the host was ended" % what)
                continue
            os.kill(parent.pid, ending)
            parent.wait(timeout=30)
            end = time.monotonic() + 5
            while time.monotonic() < end and alive(child):
                time.sleep(0.05)
            if alive(child):
                faults.append("%s: the child %d still runs after its host ended" % (what, child))
        finally:
            if parent.poll() is None:
                parent.kill()
                parent.wait()
            if child is not None and alive(child):
                os.kill(child, signal.SIGKILL)
    if faults:
        raise SystemExit("\n".join(faults))
    print("no child outlived its host in %d cases" % len(cases))


if __name__ == "__main__":
    main()
