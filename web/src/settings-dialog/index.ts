/** The settings dialog and the about box, with the commands that open them. */
export { SettingsDialog, SECTIONS, BRAND_FIELD_MAX, BRAND_TERMS_MAX, BRAND_TERMS_COUNT_FROM, type Section } from './SettingsDialog';
export { AboutDialog } from './AboutDialog';
export { settingsDialogCommands } from './commands';
export { versionLabel } from './version-label';
