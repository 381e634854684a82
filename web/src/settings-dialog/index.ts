/** The settings dialog and the about box, with the commands that open them. */
export { SettingsDialog, SECTIONS, BRAND_FIELD_MAX, BRAND_TERMS_MAX, BRAND_TERMS_COUNT_FROM, type Section } from './SettingsDialog';
export { AboutDialog } from './AboutDialog';
export { settingsDialogCommands } from './commands';
export { versionLabel } from './version-label';
export { LogoRow, type LogoRowProps } from './LogoRow';
export {
  chooseLogo, decodeInPage, fittedSize, loadLogo, logoType, matches, megabytes, megabytesOver,
  LOGO_FILE, LOGO_MAX_BYTES, LOGO_MAX_SIDE, LOGO_UNSIZED,
  type DecodedLogo, type LogoChoice, type LogoDeps, type LogoRecord, type LogoRejection,
} from './brand-logo';
