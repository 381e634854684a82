// The tab bar's texts: tab labels, the save indicator and the tool buttons.
export const tabStrings: Readonly<Record<string, string>> = {
  "mode.advanced": "Advanced",
  "mode.label": "Editing mode",
  "mode.simple": "Simple",
  "saveIndicator.conflict": "File changed elsewhere",
  "saveIndicator.failed": "Save failed",
  "saveIndicator.notSaved": "Not saved yet",
  "saveIndicator.retry": "Retry",
  "saveIndicator.save": "Save",
  "saveIndicator.saved": "Saved",
  "saveIndicator.saving": "Saving…",
  "saveIndicator.unsaved": "Unsaved changes",
  "tabs.closeOthers": "Close other tabs",
  "tabs.label": "Open charts",
  "tabs.newPattern": "New pattern",
  "tabs.notSaved": "Not saved",
  "tabs.settings": "Settings",
};
