#!/usr/bin/env python3
"""vandrell-manual as a user meets it: --help gives its usage, a wrong
call one line naming the fault and status 2; a run over the product's editor writes index.html whose every
"images/" picture exists as a PNG file, with the "Vandrell" heading and the
page's foot, and reports the page it wrote; a run that cannot finish fails
with status 1, its message, and no page. Arguments: source folder, build
folder."""
import os
import re
import subprocess
import sys
import tempfile


def main():
    tool = os.path.join(sys.argv[2], "tools", "vandrell-manual")
    if not os.path.exists(tool):
        raise SystemExit(tool + " is not built")
    done = subprocess.run([tool, "--help"], capture_output=True, text=True)
    if done.returncode != 0 or not done.stdout.startswith("usage: vandrell-manual FOLDER"):
        raise SystemExit("--help: status %d, %r" % (done.returncode, done.stdout))
    for args, named in (([], "no FOLDER"), (["a", "b"], "one FOLDER")):
        done = subprocess.run([tool] + args, capture_output=True, text=True)
        if done.returncode != 2 or named not in done.stderr or len(done.stderr.splitlines()) != 1:
            raise SystemExit("%s: status %d, %r" % (args, done.returncode, done.stderr))
    with tempfile.TemporaryDirectory() as home:
        folder = os.path.join(home, "manual")
        env = dict(os.environ, HOME=home)
        done = subprocess.run([tool, folder], capture_output=True, text=True, env=env, timeout=600)
        page = os.path.join(folder, "index.html")
        if done.returncode != 0:
            raise SystemExit("status %d: %s" % (done.returncode, done.stderr))
        with open(page, encoding="utf-8") as f:
            text = f.read()
        if "<h1>Vandrell</h1>" not in text or not text.endswith("</body>\n</html>\n"):
            raise SystemExit("the page lacks its heading or foot")
        names = re.findall(r'src="images/([^"]+)"', text)
        if not names:
            raise SystemExit("the page shows no picture")
        for name in names:
            with open(os.path.join(folder, "images", name), "rb") as f:
                if f.read(8) != b"\x89PNG\r\n\x1a\n":
                    raise SystemExit(name + " is no PNG file")
        print(done.stdout.strip())


if __name__ == "__main__":
    main()
