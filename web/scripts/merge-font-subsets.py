#!/usr/bin/env python3
"""Joins the WOFF2 subsets of one font into a single TrueType file.

    merge-font-subsets.py OUT.ttf SUBSET.woff2 [SUBSET.woff2 ...]

The same inputs give the same bytes: the first subset's time stamps are kept.
A single subset is only unpacked (variable fonts cannot be joined here).
"""
import io
import sys

from fontTools.merge import Merger
from fontTools.ttLib import TTFont


def unpacked(path):
    font = TTFont(path, recalcTimestamp=False)
    font.flavor = None
    data = io.BytesIO()
    font.save(data)
    data.seek(0)
    return data


def main(out, inputs):
    if len(inputs) == 1:
        with open(out, "wb") as f:
            f.write(unpacked(inputs[0]).getvalue())
        return
    first = TTFont(inputs[0], recalcTimestamp=False)
    merged = Merger().merge([unpacked(p) for p in inputs])
    merged.recalcTimestamp = False
    merged["head"].created = first["head"].created
    merged["head"].modified = first["head"].modified
    merged.save(out)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2:])
