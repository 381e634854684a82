// Texts of the page's own start and leave: the screen shown when the interface
// cannot start, the header's banners, a part of the window whose code could
// not be loaded, and the question asked when settings cannot be saved on leaving.

export const appStrings: Readonly<Record<string, string>> = {
  "action.cancel": "Cancel",
  "app.view.loadFailed": "This part of {appName} couldn't be loaded.",
  "app.view.retry": "Try again",
  "banner.checkUpdates": "Check for updates",
  "banner.dismiss": "Dismiss",
  "banner.minimumVersion": "This version of {appName} is no longer supported. Update it to keep your charts safe.",
  "bootFailure.close": "Close {appName}",
  "leave.settingsUnsaved.title": "Your settings couldn't be saved.",
  "leave.settingsUnsaved.body": "Changes to your settings since they were last saved will be lost if you close now.",
  "leave.settingsUnsaved.closeAnyway": "Close anyway",
};
