#!/usr/bin/env python3
# Writes storage/CaseTables.inc, the two case tables of storage/TextCompare.cpp, from the Unicode
# data of this Python, for every code point below U+10000:
#  - foldRanges: simple case folding (one code point to one; a full folding such as sharp s to
#    "ss" is left out), plus dotted capital I to i;
#  - upperRanges: the upper-case mapping where it is a single code point.
# Each row {first, last, delta, stride}: the code points first, first + stride, ... last map to
# code point + delta.
#
#   python3 scripts/gen-case-folding.py [output file]
#
# The output defaults to storage/CaseTables.inc beside this script's folder. A Python with another
# Unicode version writes other tables: say which in the commit that changes them.
import os
import sys
import unicodedata


def single(text, cp):
    return ord(text) if len(text) == 1 else cp


def fold(cp):
    if cp == 0x130:
        return 0x69
    c = chr(cp)
    folded = c.casefold()
    return ord(folded) if len(folded) == 1 else single(c.lower(), cp)


def upper(cp):
    return single(chr(cp).upper(), cp)


def ranges(mapping):
    pairs = []
    for cp in range(0x10000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        target = mapping(cp)
        if target != cp:
            pairs.append((cp, target - cp))

    rows = []
    i = 0
    while i < len(pairs):
        best_end, best_stride = i, 1
        for stride in (1, 2):
            j = i
            while (j + 1 < len(pairs) and pairs[j + 1][0] == pairs[j][0] + stride
                   and pairs[j + 1][1] == pairs[i][1]):
                j += 1
            if j > best_end:
                best_end, best_stride = j, stride
        rows.append((pairs[i][0], pairs[best_end][0], pairs[i][1], best_stride))
        i = best_end + 1
    return rows


def tables():
    lines = [
        "// Made by scripts/gen-case-folding.py; do not edit by hand, run the script.",
        "// Included by storage/TextCompare.cpp inside its own namespace, where CaseRange is declared.",
        "",
    ]
    for name, mapping in (("foldRanges", fold), ("upperRanges", upper)):
        rows = ranges(mapping)
        lines.append("// Unicode %s: %d rows" % (unicodedata.unidata_version, len(rows)))
        lines.append("constexpr CaseRange %s[] = {" % name)
        for first, last, delta, stride in rows:
            lines.append("    { 0x%04X, 0x%04X, %d, %d }," % (first, last, delta, stride))
        lines.append("};")
        lines.append("")
    return "\n".join(lines)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "storage", "CaseTables.inc")
    with open(out, "w", encoding="ascii", newline="\n") as f:
        f.write(tables())


if __name__ == "__main__":
    main()
