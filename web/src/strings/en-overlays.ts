// Dialog frame, the shell's questions, toasts and picture intake.

export const overlayStrings: Readonly<Record<string, string>> = Object.freeze({
  "action.close": "Close",
  "action.done": "Done",
  "dialog.closeUnsaved.saveElsewhere": "Save somewhere else…",
  "dialog.closeUnsaved.closeAnyway": "Close without saving",
  "dialog.saveChanges.save": "Save",
  "dialog.saveChanges.saveAll": "Save all",
  "dialog.saveChanges.dontSave": "Don't save",
  "dialog.saveChanges.tag.pieces": "{count, plural, one {# piece} other {# pieces}}",
  "chartPhoto.question.asChart": "A printed chart",
  "chartPhoto.question.asChartDesc": "Bring it in square by square, with its own key and colors.",
  "chartPhoto.question.looksLikeChart": "Looks like a chart",
  "chartPhoto.question.asPicture": "A picture",
  "chartPhoto.question.asPictureDesc": "Make a new chart from it, the way you would from any photo.",
  "shell.comingSoon.photo": "Turning photos into charts arrives in a later test build.",
  "shell.comingSoon.instructions": "Written row-by-row instructions arrive in a later test build.",
  "shell.comingSoon.progress": "Tracking your place in a chart isn't available right now. You can still follow a pattern PDF.",
  "shell.comingSoon.print": "Printing and PDFs arrive in a later test build. You can already save your chart as a picture.",
  "shell.comingSoon.progress.openPdf": "Open a pattern PDF",
});
