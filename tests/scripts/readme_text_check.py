#!/usr/bin/env python3
"""The README tells a new user what they need first: a section on what the
effect does that names every macro control of the product's definition (in
bold); the hosts it was tried in with their versions, Ardour's the one
Debian installs here (dpkg), and no line that says no VST host runs on this
platform; scripts/demo's arguments with the state first. Arguments: source
folder, build folder."""
import os
import re
import subprocess
import sys


def main():
    source = sys.argv[1]
    text = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    section = re.search(r"^## What the effect does\n(.*?)(?=^## )", text, re.S | re.M)
    if not section:
        raise SystemExit("the README has no \"## What the effect does\" section")
    settings = open(os.path.join(source, "src", "product", "documents", "CustomPluginSettings.xml"),
                    encoding="utf-8").read()
    names = re.findall(r'<MultiParameter\d+ Name="([^"]+)"', settings)
    missing = [n for n in names if "**%s**" % n not in section.group(1)]
    if not names or missing:
        raise SystemExit("the README's effect section does not name " + ", ".join(missing or ["any control"]))
    tried = re.search(r"Hosts it was tried in: [^\n]*Ardour (\d+\.\d+)", section.group(1))
    if not tried:
        raise SystemExit("the README names no host it was tried in with its version")
    dpkg = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "ardour"], capture_output=True, text=True)
    if dpkg.returncode == 0 and dpkg.stdout:
        version = re.sub(r"^\d+:", "", dpkg.stdout)
        if not version.startswith(tried.group(1) + "."):
            raise SystemExit("the README says Ardour %s, Debian's is %s" % (tried.group(1), dpkg.stdout))
    for line in text.splitlines():
        if re.search(r"\bNo\b[^.]*\bVST\b[^.]*\bhost runs\b", line):
            raise SystemExit("the README says no VST host runs: " + line.strip())
    demo = re.search(r"^scripts/demo \[state\] \[in\.wav\] \[out\.wav\]\n\s+# the state comes first: "
                     r"scripts/demo \S+ my\.wav", text, re.M)
    if not demo:
        raise SystemExit("the README does not say that scripts/demo takes the state first")
    print("the README names the %d controls, Ardour %s and the demo's argument order" % (len(names), tried.group(1)))


if __name__ == "__main__":
    main()
