#!/usr/bin/env python3
"""The validator's isolated check groups share their notes (the step and
the last call) through a file of $TMPDIR that is unlinked as soon as the
parent and the child hold it: while a group hangs the child maps the
deleted file from $TMPDIR, the folder holds no file, and a SIGKILL of both
processes leaves none. Arguments: source folder, build folder."""
import os
import signal
import subprocess
import sys
import tempfile
import time


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as listed:
            return [int(p) for p in listed.read().split()]
    except OSError:
        return []


def notes_mapping(pid, folder):
    """The child's mapping of the notes, or None."""
    try:
        with open("/proc/%d/maps" % pid) as maps:
            for line in maps:
                if os.path.join(folder, "vandrell-host-notes.") in line:
                    return line.strip()
    except OSError:
        pass
    return None


def main():
    build = os.path.abspath(sys.argv[2])
    host = os.path.join(build, "tools", "vandrell-host")
    module = os.path.join(build, "tests", "VandrellRawDeadlock.so")
    if not os.path.exists(module) or not os.path.exists(host):
        raise SystemExit("the host or the deadlock module is not built")
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, TMPDIR=folder)
        # The concurrent group deadlocks inside the module: the child stays.
        parent = subprocess.Popen([host, "--conformance", "--format", "vst2", "--module", module, "--only",
                                   "concurrent", "--timeout", "60"], env=env, stdout=subprocess.DEVNULL)
        mapping, left = None, []
        try:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and mapping is None:
                for child in children(parent.pid):
                    mapping = notes_mapping(child, folder)
                time.sleep(0.05)
            left = os.listdir(folder)
        finally:
            for child in children(parent.pid):
                os.kill(child, signal.SIGKILL)
            parent.kill()
            parent.wait()
        if mapping is None:
            raise SystemExit("the child maps no notes file of $TMPDIR (%s)" % folder)
        if not mapping.endswith("(deleted)"):
            raise SystemExit("the notes file is still linked while the child runs: " + mapping)
        if left:
            raise SystemExit("$TMPDIR holds %s while the check runs" % left)
        if os.listdir(folder):
            raise SystemExit("$TMPDIR holds %s after a SIGKILL" % os.listdir(folder))
    print("ok: the notes are a deleted file of $TMPDIR, nothing left after a SIGKILL")


if __name__ == "__main__":
    main()
