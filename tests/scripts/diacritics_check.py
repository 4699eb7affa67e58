#!/usr/bin/env python3
"""Regenerates the diacritics table into a temporary file and fails when it
differs from the committed src/core/ZCharDiacritics.inc.

Usage: diacritics_check.py <source root> <build root>
"""
import filecmp
import os
import subprocess
import sys
import tempfile


def main(argv):
    root = argv[1]
    committed = os.path.join(root, "src", "core", "ZCharDiacritics.inc")
    generator = os.path.join(root, "tools", "gen_diacritics.py")
    with tempfile.TemporaryDirectory() as tmp:
        fresh = os.path.join(tmp, "ZCharDiacritics.inc")
        subprocess.run([sys.executable, generator, fresh], check=True)
        if not filecmp.cmp(fresh, committed, shallow=False):
            sys.stderr.write("%s differs from the output of %s\n" % (committed, generator))
            return 1
    print("diacritics table matches its generator")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
