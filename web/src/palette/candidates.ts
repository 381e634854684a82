// What the palette offers: the registry's shown commands, help articles and a
// few settings. Rebuilt only when one of its inputs changes.
import { commandView, currentMode, isCommandShown, runCommand, type ModeContext, type PlatformWord } from '../commands';
import { articleAddress, HELP_ARTICLES, openHelp } from '../help';
import type { Settings, SettingsStore } from '../settings';
import { stripMnemonic, wordList, type Lookup } from '../strings';
import { BUILT_IN_THEMES, DARK_THEME_IDS, LIGHT_THEME_IDS } from '../theme';
import type { PaletteEntry } from './rank';

/** Extra search words, by command id, from the strings (comma-separated). */
export const SYNONYMS: Readonly<Record<string, string>> = {
  'tool.draw': 'search.synonyms.draw',
  'tool.fill': 'search.synonyms.fill',
  'tool.erase': 'search.synonyms.erase',
  'tool.toggleEraser': 'search.synonyms.erase',
  'tool.pick': 'search.synonyms.pick',
  'color.showPickerAtPoint': 'search.synonyms.pick',
  'tool.mirror': 'search.synonyms.mirror',
  'chart.settings': 'search.synonyms.chart',
  'chart.changeSize': 'search.synonyms.size',
  'edit.undoHistory': 'search.synonyms.history',
  'view.history': 'search.synonyms.history',
  'color.replace': 'search.synonyms.replaceColor',
};

export const UI_SCALES = [1, 1.25, 1.5, 1.75, 2] as const;
const TERMS_KEYWORDS = ['hdc', 'htr', 'sc', 'dc', 'tr', 'dtr'];

export interface CandidateInputs extends ModeContext {
  platform: PlatformWord;
  openUrl(url: string): Promise<void>;
  /** The active chart has a selection (its "selection" commands come first). */
  hasSelection: () => boolean;
}

function setting(id: string, label: string, keywords: string[], change: (s: Settings) => Settings, store: SettingsStore): PaletteEntry {
  return { id: `setting:${id}`, label, keywords, group: 'settings', enabled: true, run: () => store.update(change) };
}

export function buildCandidates(inputs: CandidateInputs): PaletteEntry[] {
  const { registry, t, platform, settings } = inputs;
  const simple = currentMode(inputs) === 'simple';
  const selection = inputs.hasSelection();
  const entries: PaletteEntry[] = [];
  for (const record of registry.list()) {
    if (record.id === 'app.commandPalette' || !isCommandShown(record, 'palette')) continue;
    const view = commandView(record, t, platform);
    const synonyms = Object.prototype.hasOwnProperty.call(SYNONYMS, record.id) ? wordList(t(SYNONYMS[record.id])) : [];
    const contextual = selection && !!record.contexts?.includes('selection');
    entries.push({
      id: record.id,
      label: view.label,
      keywords: [...(record.keywords ?? []), ...synonyms, ...(view.hint ? [view.hint] : [])],
      group: contextual ? 'context' : record.group === 'tool' ? 'tools' : 'commands',
      icon: record.icon,
      shortcut: view.shortcut,
      tags: record.advanced && simple ? [t('cp.tag.advanced')] : [],
      enabled: view.enabled,
      reason: view.reason,
      contextual,
      command: true,
      run: () => void runCommand(inputs, record.id),
    });
  }
  for (const article of HELP_ARTICLES) {
    entries.push({
      id: `help:${article.slug}`,
      label: t(article.titleKey),
      keywords: wordList(t(article.keywordsKey)),
      group: 'help',
      caption: t('help.online'),
      icon: 'life-buoy',
      enabled: true,
      run: () => void openHelp({ openUrl: inputs.openUrl, t, toast: (message) => inputs.overlays.showToast({ message }) }, articleAddress(article.slug)),
    });
  }
  for (const id of [...LIGHT_THEME_IDS, ...DARK_THEME_IDS]) {
    const theme = BUILT_IN_THEMES[id];
    if (!theme) continue;
    const dark = theme.mode === 'dark';
    entries.push(
      setting(`theme:${id}`, t('cp.setting.theme', { name: t(`theme.${id}`) }), [], (s) => ({
        ...s,
        appearance: {
          ...s.appearance,
          follow: dark ? 'dark' : 'light',
          ...(dark ? { darkTheme: id } : { lightTheme: id }),
          highContrast: false,
        },
      }), settings),
    );
  }
  entries.push(
    setting('highContrast', stripMnemonic(t('settings.highContrast')).text, [], (s) => ({
      ...s,
      appearance: { ...s.appearance, highContrast: !s.appearance.highContrast },
    }), settings),
  );
  for (const scale of UI_SCALES) {
    entries.push(
      setting(`scale:${scale}`, t('cp.setting.scale', { percent: Math.round(scale * 100) }), [], (s) => ({
        ...s,
        appearance: { ...s.appearance, uiScale: scale },
      }), settings),
    );
  }
  for (const terms of ['US', 'UK'] as const) {
    entries.push(
      setting(`terms:${terms}`, t('cp.setting.terms', { terms }), TERMS_KEYWORDS, (s) => ({ ...s, editor: { ...s.editor, terms } }), settings),
    );
  }
  entries.push(
    setting('leftHanded', t('cp.setting.leftHanded'), [], (s) => ({ ...s, editor: { ...s.editor, handedness: 'left' } }), settings),
    setting('rightHanded', t('cp.setting.rightHanded'), [], (s) => ({ ...s, editor: { ...s.editor, handedness: 'right' } }), settings),
  );
  return entries;
}

/** The entry that searches the help centre when nothing matches. */
export function helpSearchEntry(query: string, inputs: Pick<CandidateInputs, 't' | 'openUrl' | 'overlays'>, searchAddress: (q: string) => string): PaletteEntry {
  const t: Lookup = inputs.t;
  return {
    id: 'help:search',
    label: t('cp.help.search', { query: query.trim() }),
    keywords: [],
    group: 'help',
    icon: 'search',
    enabled: true,
    run: () => void openHelp({ openUrl: inputs.openUrl, t, toast: (message) => inputs.overlays.showToast({ message }) }, searchAddress(query)),
  };
}

/** Remembers a chosen entry: its count and time, and its place at the front of the recent list (at most 20). */
export function recordUse(settings: Settings, id: string, now: number): Settings {
  const usage = Object.prototype.hasOwnProperty.call(settings.palette.usage, id) ? settings.palette.usage[id] : undefined;
  const nextUsage = { ...settings.palette.usage, [id]: { count: (usage?.count ?? 0) + 1, last: now } };
  const recent = [id, ...settings.palette.recent.filter((r) => r !== id)].slice(0, 20);
  return { ...settings, palette: { recent, usage: nextUsage } };
}
