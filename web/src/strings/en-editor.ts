// The chart editor's English strings, by dotted key. The shell's table is laid
// over this one, so a shell key of the same name wins.

import { editorCommandStrings } from './en-editor-commands';
import { editorColorStrings } from './en-editor-colors';
import { editorLayerStrings } from './en-editor-layers';
import { editorSurroundingStrings } from './en-editor-surroundings';
import { editorCanvasStrings } from './en-editor-canvas';
import { editorToolStrings } from './en-editor-tools';
import { editorYarnStrings } from './en-editor-yarn';
import { editorOptionStrings } from './en-editor-options';
import { fontStrings } from './en-fonts';
import { editorChartStrings } from './en-editor-chart';
import { editorGarmentLabelStrings } from './en-editor-garment-labels';
import { editorGradientStrings } from './en-editor-gradients';
import { editorInstructionStrings } from './en-editor-instructions';
import { chartToolStrings } from './en-chart-tools';
import { fontLabStrings, letteringStrings } from './en-lettering';
import { editorProgressStrings } from './en-editor-progress';
import { editorFinishedStrings } from './en-editor-finished';
import { clipArtStrings } from './en-clip-art';
import { editorPhotoToolStrings } from './en-editor-photo-tools';
// The texts of screens the start screen opens but does not show itself (the pattern maker, the
// photo screens, the print dialog and the printed words), whose chunks wait for this table too.
import { patternMakerStrings } from './en-pattern-maker';
import { photoScreenStrings } from './en-photo-screens';
import { printDialogStrings } from './en-print-dialog';
import { printLaterStrings } from './en-print';

export const editorStrings: Readonly<Record<string, string>> = Object.freeze({
  ...editorCommandStrings,
  ...editorSurroundingStrings,
  ...editorCanvasStrings,
  ...editorColorStrings,
  ...editorLayerStrings,
  ...editorToolStrings,
  ...editorYarnStrings,
  ...editorPhotoToolStrings,
  ...patternMakerStrings,
  ...photoScreenStrings,
  ...printDialogStrings,
  ...printLaterStrings,
  ...editorOptionStrings,
  ...fontStrings,
  ...editorChartStrings,
  ...editorGarmentLabelStrings,
  ...editorGradientStrings,
  ...editorInstructionStrings,
  ...chartToolStrings,
  ...letteringStrings,
  ...fontLabStrings,
  ...editorProgressStrings,
  ...editorFinishedStrings,
  "cp.disabled.tracking": "Leave Track progress to edit",
  "editor.action.undo": "Undo",
  "editor.brush.size": "{n} × {n}",
  "editor.canvas.label": "Chart",
  "editor.canvas.description": "Arrow keys move the cursor, Enter uses the tool there, the context menu key opens the chart menu.",
  "editor.color.none": "no color",
  "editor.copy.done": "Copied.",
  "editor.copy.failed": "Couldn’t copy. Select the text and copy it instead.",
  "editor.cursor.announce": "Row {row}, column {col}, {color}",
  "editor.cursor.noStitch": "no stitch",
  "editor.hint.changeWords": "Change words",
  "editor.hint.drawOn": "Draw on {name}",
  "editor.hint.hidden": "{name} is hidden, so you can’t see what you’d draw.",
  "editor.hint.locked": "{name} is locked.",
  "editor.hint.photo": "That’s your tracing photo. Pick a layer to draw on.",
  "editor.hint.showIt": "Show it",
  "editor.hint.text": "{name} is text. Change the words, or draw on another layer.",
  "editor.hint.unlock": "Unlock",
  "editor.history.addedLayer": "Added layer",
  "editor.history.deletedText": "Deleted text",
  "editor.history.drew": "Drew {cells} in {color}",
  "editor.history.erased": "Erased {cells}",
  "editor.history.filled": "Filled {cells} with {color}",
  "editor.history.recolored": "Changed the color of {color}",
  "editor.menu.addColor": "Add a color…",
  "editor.menu.chart": "Chart menu",
  "editor.menu.colorsInChart": "Colors in this chart",
  "editor.menu.customize": "Customize menu…",
  "editor.menu.cutSquare": "Cut {cells}",
  "editor.menu.fillSelection": "Fill selection with current color",
  "editor.menu.noColorHere": "There is no color here.",
  "editor.menu.pasteHere": "Paste here",
  "editor.menu.piece": "Pasted piece {name}",
  "editor.menu.selection": "Selection",
  "editor.pick.noStitch": "That square has no stitch.",
  "editor.selectFirst": "Select an area first.",
  "editor.toast.readOnly": "This chart is read-only. Update to edit it.",
  "editor.toast.dismiss": "Dismiss",
  "editor.tool.announce": "{tool} tool",
  "editor.tool.backstitch": "Backstitch",
  "editor.tool.border": "Border",
  "editor.tool.draw": "Draw",
  "editor.tool.erase": "Erase",
  "editor.tool.fill": "Fill",
  "editor.tool.fractional": "Fractional stitches",
  "editor.tool.gradient": "Gradient",
  "editor.tool.noStitch": "No stitch",
  "editor.tool.pick": "Pick color",
  "editor.tool.select": "Select",
  "editor.tool.shapes": "Shapes",
  "editor.tool.text": "Text",
  "layers.why.belowIsText": "{name} is text. Make it into stitches first.",
  "layers.why.belowLocked": "{name} is locked.",
  "layers.why.bottom": "Already at the bottom.",
  "layers.why.cant": "That can’t be done to this layer.",
  "palette.full": "This chart already has {max} colors, the most a chart can hold. Clear unused colors to add more.",
  "layers.why.hidden": "{name} is hidden. Show it to merge.",
  "layers.why.lastLayer": "A chart needs at least one layer.",
  "layers.why.limit": "This chart has {max} layers, the most it can hold. Merge some to make room.",
  "layers.why.noBelow": "There’s no layer below to merge into.",
  "layers.why.onlyOne": "There’s only one layer to merge.",
  "layers.why.ownLayer": "Backstitch stays on its own layer, above the stitches.",
  "layers.why.photo": "A tracing photo never becomes stitches.",
  "layers.why.top": "Already at the top.",
  "toast.trackingLocked": "Track progress is on — leave it to edit",
  ...clipArtStrings,
});
