#!/usr/bin/env python3
"""Checks the zdoc document converter: a small document goes through every
form and back unchanged, the compressed forms are zlib streams of the plain
ones (checked with Python's zlib), the line is "$" and the base-64 ("-" for 63) of the
compressed ZBX form, bad input fails with status 1 and no output, and a pipe as
the output that nobody reads, or whose reader quits, is named as such.

Usage: zdoc_check.py <source root> <build root>
"""
import base64
import os
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from binaries import find_binary  # noqa: E402

FORMS = ["xml", "xml-min", "xml-z", "zbx", "zbx-z", "line"]

DOCUMENT = (
    '<?xml version="1.0" encoding="utf-8"?>\n'
    '<Preset Name="Warm \u00e9t\u00e9" Version="3">\n'
    '\t<Parameter Id="1" Value="0.25"/>\n'
    '\t<Parameter Id="2" Value="&lt;&amp;&gt;"/>\n'
    '\t<Notes>Euro \u20ac and more</Notes>\n'
    '</Preset>\n'
).encode("utf-8")


def run(binary, args, data):
    return subprocess.run([binary] + args, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def main(argv):
    binary = find_binary(argv[2], "zdoc")
    if not binary:
        sys.stderr.write("zdoc not found under %s\n" % argv[2])
        return 1
    failures = []

    def convert(data, form, extra=()):
        result = run(binary, ["--to", form] + list(extra), data)
        if result.returncode != 0:
            failures.append("--to %s failed: %s" % (form, result.stderr.decode(errors="replace")))
            return b""
        return result.stdout

    # The reference: the document in the indented form.
    reference = convert(DOCUMENT, "xml")
    outputs = {form: convert(DOCUMENT, form) for form in FORMS}
    for form, data in outputs.items():
        # Every form reads back (from standard input and from a file) to
        # the same document.
        if convert(data, "xml") != reference:
            failures.append("%s does not read back to the same document" % form)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "doc." + form)
            with open(path, "wb") as f:
                f.write(data)
            out = os.path.join(tmp, "out.xml")
            result = run(binary, ["--out", out, path], b"")
            if result.returncode != 0 or result.stdout:
                failures.append("%s from a file to --out failed" % form)
            else:
                with open(out, "rb") as f:
                    if f.read() != reference:
                        failures.append("%s from a file to --out gives another document" % form)
    if b"\xe2\x82\xac" not in reference or "Warm \u00e9t\u00e9".encode() not in reference:
        failures.append("characters beyond ASCII are not kept")

    # The compressed forms are zlib streams of the plain ones.
    try:
        if zlib.decompress(outputs["xml-z"]) != outputs["xml-min"]:
            failures.append("xml-z does not inflate to xml-min")
        if zlib.decompress(outputs["zbx-z"]) != outputs["zbx"]:
            failures.append("zbx-z does not inflate to zbx")
    except zlib.error as e:
        failures.append("a compressed form is no zlib stream: %s" % e)
    if not outputs["zbx"].startswith(b"\0ZBX"):
        failures.append("zbx does not start with its magic")
    line = outputs["line"]
    # The framework's base-64 has "-" for 63.
    if not line.startswith(b"$") or base64.b64decode(line[1:].strip(), altchars=b"+-") != outputs["zbx-z"]:
        failures.append("line is not '$' and the base-64 of zbx-z")

    # Failures: status 1, a message, nothing on standard output.
    bad_inputs = [b"", b"garbage that is no document", b"\0ZBX~", b"<a><b></a>",
                  outputs["zbx-z"][: len(outputs["zbx-z"]) // 2], outputs["xml-z"][:-6]]
    for data in bad_inputs:
        result = run(binary, [], data)
        if result.returncode != 1 or result.stdout or not result.stderr:
            failures.append("bad input %r: status %d, %d bytes out" % (data[:20], result.returncode, len(result.stdout)))
    for args, status in ((["--to", "pdf"], 2), (["--bogus"], 2), (["/nonexistent/zdoc-input"], 1)):
        result = run(binary, args, DOCUMENT)
        if result.returncode != status or result.stdout:
            failures.append("%s: status %d, %d bytes out" % (args, result.returncode, len(result.stdout)))
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.xml")
        result = run(binary, ["--out", out], b"garbage")
        if result.returncode != 1 or os.path.exists(out):
            failures.append("a failed conversion to --out left a file")

    # A pipe as --out: nobody reads it, or its reader quits part-way; each
    # is said as it is (not a write-protected file, not a full disk).
    with tempfile.TemporaryDirectory() as tmp:
        pipe = os.path.join(tmp, "pipe")
        os.mkfifo(pipe)
        result = run(binary, ["--out", pipe], DOCUMENT)
        if result.returncode != 1 or b"nobody reads it" not in result.stderr:
            failures.append("a pipe nobody reads: status %d, %r" % (result.returncode, result.stderr))
        big = b"<Preset>" + b'<Parameter Id="1" Value="0.25"/>' * 40000 + b"</Preset>"

        def quit_after_a_byte():
            with open(pipe, "rb") as reader:
                reader.read(1)

        for _ in range(200):
            quitter = threading.Thread(target=quit_after_a_byte)
            quitter.start()
            time.sleep(0.01)
            result = run(binary, ["--out", pipe], big)
            if b"nobody reads it" in result.stderr:
                # The reader was not there yet: it opens for the next try.
                with open(pipe, "wb"):
                    pass
                quitter.join()
                continue
            quitter.join()
            break
        if result.returncode != 1 or b"its reader closed it" not in result.stderr:
            failures.append("a pipe whose reader quits: status %d, %r" % (result.returncode, result.stderr))

    for failure in failures:
        sys.stderr.write(failure + "\n")
    print("zdoc: %d forms, %d failures" % (len(FORMS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
