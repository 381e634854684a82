export * from './types';
export { SettingsStore, SettingsWriteError, effectiveMode, SETTINGS_FILE, SAVE_DELAY_MS, SETTINGS_MAX_DEPTH } from './store';
export type { SettingsTimers, SettingsStorage } from './store';
export {
  normalizeSettings, defaultSettings, localeDefaults, normalizeDismissedHints,
  DEFAULT_SELECTION_MENU, DEFAULT_PIECE_MENU, DEFAULT_TEXT_MENU,
} from './normalize';
