#!/usr/bin/env python3
"""The vendor's web and mail addresses have one place: the root of the
product definition (src/product/documents/CustomPluginDefinition.xml). No
other source file under src/ names an address, and the module's VST 3
factory, as vandrell-host info shows it, reports the definition's mail
address and the scheme and host of its site. The placeholders are on the
reserved example domain, never a domain someone could own. Arguments:
source folder, build folder."""
import os
import re
import subprocess
import sys

DEFINITION = os.path.join("src", "product", "documents", "CustomPluginDefinition.xml")
ADDRESS = re.compile(r"[A-Za-z0-9.+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+|https?://[A-Za-z0-9.-]+")
# Addresses that are no vendor's: the XML and the kits' name spaces (LV2's
# own, and the DOAP and FOAF vocabularies its descriptions use).
NOT_VENDOR = ("http://www.w3.org", "http://ns.adobe.com", "http://www.apple.com/DTDs", "http://lv2plug.in",
              "http://usefulinc.com", "http://xmlns.com")


def main():
    source, build = sys.argv[1], sys.argv[2]
    root = open(os.path.join(source, DEFINITION), encoding="utf-8").read()
    head = re.search(r"<plugin [^>]*>", root).group(0)
    www = re.search(r' www="([^"]*)"', head).group(1)
    email = re.search(r' email="([^"]*)"', head).group(1)
    for address in (www, email, re.search(r' wwwhelp="([^"]*)"', head).group(1)):
        host = re.sub(r"^[a-z]+://|^[^@]*@", "", address).split("/")[0]
        if not host.endswith(".example"):
            raise SystemExit("%s: %s is no placeholder of the reserved example domain" % (DEFINITION, address))
    found = []
    for folder, _, files in os.walk(os.path.join(source, "src")):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.relpath(path, source) == DEFINITION or not name.endswith((".cpp", ".h", ".xml", ".json")):
                continue
            text = open(path, encoding="utf-8", errors="replace").read()
            for address in ADDRESS.findall(text):
                if not address.startswith(NOT_VENDOR):
                    found.append("%s: %s" % (os.path.relpath(path, source), address))
    if found:
        raise SystemExit("addresses outside the product definition:\n  " + "\n  ".join(found))
    host = os.path.join(build, "tools", "vandrell-host")
    module = os.path.join(build, "vst3", "Vandrell.vst3")
    if not os.path.exists(host) or not os.path.exists(module):
        raise SystemExit("vandrell-host or the module is not built")
    info = subprocess.run([host, "--format", "vst3", "--module", module, "info"], capture_output=True, text=True,
                          timeout=120)
    site = re.match(r"[a-z]+://[^/]+", www).group(0)
    wanted = 'url "%s", e-mail "%s"' % (site, email)
    if info.returncode != 0 or wanted not in info.stdout:
        raise SystemExit("vandrell-host info does not report %s:\n%s" % (wanted, info.stdout[:500]))
    print("the addresses are the definition's: %s, %s" % (site, email))


if __name__ == "__main__":
    main()
