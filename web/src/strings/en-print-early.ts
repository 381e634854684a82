// The printed words the start screen shows too (craft names on its new-chart form, units),
// in the shell's table; the English print table holds them as well.

export const printEarlyStrings: Readonly<Record<string, string>> = Object.freeze({
  "unit.in": "in",
  "unit.cm": "cm",
  "craft.crossStitch": "Cross-stitch",
  "craft.c2c": "C2C",
  "craft.graphghan": "Graphghan",
  "craft.tapestry": "Tapestry crochet",
  "craft.mosaicOverlay": "Overlay mosaic",
  "craft.mosaicInset": "Inset mosaic",
  "craft.filet": "Filet crochet",
  "craft.tunisian": "Tunisian crochet",
  "craft.grannyPixel": "Granny square",
  "craft.knitStranded": "Stranded knitting",
  "craft.knitIntarsia": "Intarsia",
  "craft.diamondPainting": "Diamond painting",
  "craft.beadLoom": "Bead loom",
  "craft.beadPeyote": "Peyote",
  "craft.beadBrick": "Brick stitch",
  "craft.weaving": "Tapestry weaving",
});
