// The chart view's texts: recovery warning, opening view, read-only messages and first-chart tips.
export const chartViewStrings: Readonly<Record<string, string>> = {
  "action.saveElsewhere": "Save somewhere else…",
  "chartView.loadingEditor": "Loading the editor…",
  "firstChart.title": "Your first chart",
  "recovery.writeFailed": "Quillora could not update this design’s recovery copy. Save your work now.",
  "shell.banner.incompleteFile": "Some information in this file couldn’t be read. You can view and print this chart, but saving is turned off to keep the original file safe.",
  "shell.banner.lockUnavailable": "{appName} can't tell whether this chart is open in another window right now, so it is view-only. It will check again when you come back to the app.",
  "shell.banner.openElsewhere": "This chart is open in another {appName} window. You can look at it here; make changes in the other window.",
  "shell.loading.opening": "Opening {name}…",
  "toast.readOnlyEdit": "This chart was made with a newer version of {appName}. To edit it, update {appName}.",
};
