"""Finding the build's command-line tools, and reading what the decoding
tools (zaudio, zimage) print: a header line of fields, then raw data."""
import os
import subprocess


def find_binary(build_root, name):
    """The executable called name anywhere below build_root, or None."""
    for folder, _, files in os.walk(build_root):
        if name in files and os.access(os.path.join(folder, name), os.X_OK):
            return os.path.join(folder, name)
    return None


def decoded(tool, path):
    """The header's fields and the data tool prints for path; a failed
    decode raises RuntimeError with the tool's message."""
    out = subprocess.run([tool, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if out.returncode != 0:
        raise RuntimeError("%s: %s" % (os.path.basename(path), out.stderr.decode(errors="replace").strip()))
    head, _, data = out.stdout.partition(b"\n")
    return head.split(), data
