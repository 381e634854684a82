// The chart editor's texts for pieces over the canvas: the piece bar, the turn
// handle and the offer made when a picture arrives.

export const editorCanvasStrings: Readonly<Record<string, string>> = Object.freeze({
  "editor.pieceBar.group": "{name}: move, turn or flip",
  "editor.pieceBar.size": "{cols} × {rows}",
  "editor.pieceBar.sizeOff": "{cols} × {rows} · {count} off the chart",
  "editor.pieceBar.cancel": "Cancel",
  "editor.pieceBar.place": "Place it",
  "editor.pieceBar.done": "Done",
  "editor.pieceBar.tip": "{label} ({shortcut})",
  "editor.turn.pieceName": "Turn {name}",
  "editor.turn.tag": "{deg}°",
  "editor.picture.menu": "Paste a picture",
  "editor.picture.pasteArea": "Paste the area I copied",
  "editor.picture.newChart": "Make a new chart from this picture",
  "editor.picture.tracing": "Add it here as a tracing photo",
  "editor.picture.pastedName": "Pasted picture {n}",
  "editor.notes.cameWith": "This file came with notes",
  "editor.notes.show": "Show notes",
});
