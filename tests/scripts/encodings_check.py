#!/usr/bin/env python3
"""Checks the committed code page tables (src/core/ZEncodingTables.inc)
against Python's codecs.

Every record must carry the registered names of the framework, and every
byte 0x80..0xFF must decode as Python's codec decodes it (U+FFFD where the
codec has no character), except at the departures declared by
tools/gen_encodings.py, which must hold exactly their declared characters.
The departures are printed.

Usage: encodings_check.py <source root> <build root>
"""
import os
import re
import sys

RECORD = re.compile(r"\{\{([^}]*)\},\s*\{([^}]*)\}\}", re.S)


def parse(path):
    with open(path, encoding="ascii") as f:
        text = f.read()
    records = []
    for match in RECORD.finditer(text):
        names = re.findall(r'"([^"]*)"', match.group(1))
        values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{4})", match.group(2))]
        records.append((names, values))
    return records


def main(argv):
    root = argv[1]
    sys.path.insert(0, os.path.join(root, "tools"))
    import gen_encodings as gen

    records = parse(os.path.join(root, "src", "core", "ZEncodingTables.inc"))
    errors = []
    if len(records) != len(gen.TABLES):
        errors.append("%d records, expected %d" % (len(records), len(gen.TABLES)))
    listed = []
    for index, ((names, values), (expected_names, codec)) in enumerate(zip(records, gen.TABLES)):
        label = "table %d (%s)" % (index + 1, expected_names[0])
        if names != expected_names:
            errors.append("%s: names %s, expected %s" % (label, names, expected_names))
        if len(values) != 128:
            errors.append("%s: %d values, expected 128" % (label, len(values)))
            continue
        python = gen.python_mapping(codec)
        declared = gen.DEPARTURES.get(expected_names[0], {})
        for k in range(128):
            byte = 0x80 + k
            if byte in declared:
                if values[k] != declared[byte]:
                    errors.append("%s: byte %02X is U+%04X, declared U+%04X" % (label, byte, values[k], declared[byte]))
                elif values[k] == python[k]:
                    errors.append("%s: byte %02X declared as a departure but equals Python" % (label, byte))
                else:
                    listed.append("%s byte %02X: U+%04X (Python %s: U+%04X)" % (expected_names[0], byte, values[k], codec, python[k]))
            elif values[k] != python[k]:
                errors.append("%s: byte %02X is U+%04X, Python %s gives U+%04X" % (label, byte, values[k], codec, python[k]))
    for line in listed:
        print("departure: " + line)
    if errors:
        for e in errors:
            sys.stderr.write(e + "\n")
        return 1
    print("%d code page tables match Python's codecs apart from %d declared bytes" % (len(records), len(listed)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
