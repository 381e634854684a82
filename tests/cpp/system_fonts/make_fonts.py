#!/usr/bin/python3
"""Makes the installed-fonts test fonts from Debian's DejaVu fonts.

    make_fonts.py OUT_DIR

OUT_DIR/first and OUT_DIR/second are two font folders; each font is a small
subset of DejaVu renamed and retouched to show one rule of the scan.
"""
import os
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont, newTable
from fontTools.ttLib.tables._f_v_a_r import Axis, NamedInstance

DEJAVU = "/usr/share/fonts/truetype/dejavu"
LATIN = "AEMZabcdefghijklmnopqrstuvwxyz"


def subset_of(source, text=None, unicodes=None):
    font = TTFont(os.path.join(DEJAVU, source))
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.layout_features = []
    options.drop_tables += ["FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text or "", unicodes=unicodes or [])
    subsetter.subset(font)
    for tag in ("FFTM", "MATH", "kern", "GPOS", "GSUB", "GDEF"):
        if tag in font:
            del font[tag]
    return font


def rename(font, family, style="Regular"):
    name = font["name"]
    name.names = [n for n in name.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17, 21, 22)]
    full = family if style == "Regular" else f"{family} {style}"
    for platform, encoding, language in ((3, 1, 0x409), (1, 0, 0)):
        for name_id, text in ((1, family), (2, style), (3, f"fixture:{full}"), (4, full),
                              (6, full.replace(" ", "").replace(".", "")[:60] or "x")):
            name.setName(text, name_id, platform, encoding, language)
    return font


def set_style(font, weight=400, italic=False, bold=False):
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    selection = 0
    if italic:
        selection |= 1
    if bold:
        selection |= 1 << 5
    if not italic and not bold:
        selection |= 1 << 6
    os2.fsSelection = selection
    font["head"].macStyle = (1 if bold else 0) | (2 if italic else 0)
    return font


def set_os2_version(font, version):
    os2 = font["OS/2"]
    os2.version = version
    for field, value in (("sxHeight", 1120), ("sCapHeight", 1493), ("usDefaultChar", 0),
                         ("usBreakChar", 32), ("usMaxContext", 1)):
        if not hasattr(os2, field):
            setattr(os2, field, value)
    return font


def set_classes(font, panose_family=None, serif_style=None, family_class=None):
    os2 = font["OS/2"]
    if panose_family is not None:
        for field in vars(os2.panose):
            setattr(os2.panose, field, 0)
        os2.panose.bFamilyType = panose_family
        if serif_style is not None:
            os2.panose.bSerifStyle = serif_style
    if family_class is not None:
        os2.sFamilyClass = family_class << 8
    return font


def only_symbol_cmap(font):
    cmap = font["cmap"]
    table = next(t for t in cmap.tables if t.platformID == 3 and t.platEncID == 1)
    table.platEncID = 0
    table.cmap = {0xF000 + (code & 0xFF): glyph for code, glyph in table.cmap.items()}
    cmap.tables = [table]
    return font


def add_fvar(font):
    fvar = newTable("fvar")
    axis = Axis()
    axis.axisTag, axis.minValue, axis.defaultValue, axis.maxValue = "wght", 100, 400, 900
    axis.axisNameID = font["name"].addName("Weight")
    fvar.axes = [axis]
    instance = NamedInstance()
    instance.subfamilyNameID = font["name"].addName("Black")
    instance.coordinates = {"wght": 900}
    fvar.instances = [instance]
    font["fvar"] = fvar
    gvar = newTable("gvar")  # no deltas: every instance draws like the default
    gvar.version, gvar.reserved = 1, 0
    gvar.variations = {glyph: [] for glyph in font.getGlyphOrder()}
    font["gvar"] = gvar
    return font


def save(font, folder, file):
    os.makedirs(folder, exist_ok=True)
    font.save(os.path.join(folder, file))


def main(out):
    shutil.rmtree(out, ignore_errors=True)
    first, second = os.path.join(out, "first"), os.path.join(out, "second")
    sans = lambda: subset_of("DejaVuSans.ttf", LATIN)

    save(rename(sans(), ".Hidden Fixture"), first, "hidden.ttf")
    save(only_symbol_cmap(rename(sans(), "Fixture Symbol Map")), first, "symbol-map.ttf")
    save(set_classes(rename(sans(), "Fixture Pictorial"), panose_family=5), first, "pictorial.ttf")
    save(set_classes(rename(sans(), "Fixture Symbolic"), panose_family=0, family_class=12), first, "symbolic.ttf")
    save(rename(subset_of("DejaVuSans.ttf", unicodes=range(0x05D0, 0x05EB)), "Fixture Hebrew"), first, "hebrew.ttf")

    two = set_os2_version(rename(sans(), "Fixture Embed Two"), 2)
    two["OS/2"].fsType = 0x0006
    save(two, first, "embed-two.ttf")
    four = set_os2_version(rename(sans(), "Fixture Embed Four"), 4)
    four["OS/2"].fsType = 0x0006
    save(four, first, "embed-four.ttf")

    save(set_classes(rename(sans(), "Fixture Script Panose"), panose_family=3), first, "script-panose.ttf")
    save(set_classes(rename(sans(), "Fixture Display Class"), panose_family=0, family_class=9), first,
         "display-class.ttf")
    save(set_classes(rename(sans(), "Fixture Brush"), panose_family=0, family_class=0), first, "brush-name.ttf")
    save(rename(subset_of("DejaVuSerif.ttf", LATIN), "Fixture Old Style"), first, "old-style.ttf")
    save(rename(subset_of("DejaVuSansMono.ttf", LATIN), "Fixture Fixed"), first, "fixed.ttf")
    save(add_fvar(rename(sans(), "Fixture Variable")), first, "variable.ttf")

    # One family over four files, one of them in a sub-folder.
    save(set_style(rename(sans(), "Fixture Family", "Bold Italic"), 700, italic=True, bold=True), first,
         "family-bold-italic.ttf")
    save(set_style(rename(sans(), "Fixture Family", "Regular"), 400), first, "family-regular.ttf")
    save(set_style(rename(sans(), "Fixture Family", "Light"), 300), os.path.join(first, "nested"),
         "family-light.ttf")
    save(set_style(rename(sans(), "Fixture Family", "Italic"), 400, italic=True), first, "family-italic.ttf")

    # The same face in both folders.
    save(rename(sans(), "Fixture Twin"), first, "twin.ttf")
    save(rename(sans(), "Fixture Twin"), second, "twin.ttf")

    pair = TTCollection()
    pair.fonts = [rename(sans(), "Fixture Pair Sans"), rename(subset_of("DejaVuSerif.ttf", LATIN), "Fixture Pair Serif")]
    os.makedirs(second, exist_ok=True)
    pair.save(os.path.join(second, "pair.ttc"))


if __name__ == "__main__":
    main(sys.argv[1])
