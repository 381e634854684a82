// The pieces of a garment open in a chart tab: the piece bar and its commands.

export const garmentPieceStrings: Readonly<Record<string, string>> = Object.freeze({
  "pm.pieces.prev": "Previous piece",
  "pm.pieces.next": "Next piece",
  "pm.pieces.bar": "Garment pieces",
  "pm.pieces.damaged": "{name} (could not be read)",
  "pm.pieces.count": "Piece {index} of {count}",
});
