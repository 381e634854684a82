// The construction labels drawn round a garment piece charted as worn.

export const editorGarmentLabelStrings: Readonly<Record<string, string>> = Object.freeze({
  "editor.garmentLabels.start.crown": "Start here — crown",
  "editor.garmentLabels.start.neck": "Start here — neck",
  "editor.garmentLabels.start.brim": "Start here — brim",
  "editor.garmentLabels.start.hem": "Start here — hem",
  "editor.garmentLabels.start.attach": "Start here — attach edge",
  "editor.garmentLabels.start.free": "Start here — free edge",
  "editor.garmentLabels.start.start": "Start here",
  "editor.garmentLabels.start.end": "Start here — end",
  "editor.garmentLabels.end.crown": "Crown",
  "editor.garmentLabels.end.neck": "Neck",
  "editor.garmentLabels.end.brim": "Brim",
  "editor.garmentLabels.end.hem": "Hem",
  "editor.garmentLabels.end.attach": "Attach edge",
  "editor.garmentLabels.end.free": "Free edge",
  "editor.garmentLabels.end.start": "Start",
  "editor.garmentLabels.end.end": "End",
  "editor.garmentLabels.attachEdge": "Attach edge",
  "editor.garmentLabels.freeEdge": "Free edge",
  "editor.garmentLabels.visibleFace": "Visible face",
  "editor.garmentLabels.foldHere": "Fold here — visible face",
});
