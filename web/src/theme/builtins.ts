// The seven built-in themes. Kept as data: the stylesheet carries the same values.
import type { ThemeRecord, TokenName } from './tokens';

const TOKEN_ORDER: TokenName[] = ['bg', 'panel', 'panelRaised', 'panelSunken', 'line', 'lineStrong', 'ink', 'muted', 'inkInverse', 'accent', 'accentBg', 'onAccent', 'accentOutline', 'controlFill', 'hover', 'pressed', 'selection', 'focusRing', 'scrim', 'shadow', 'chartBackdrop', 'chartPaper', 'gridLine', 'gridLineMajor', 'centerMarker', 'dimOverlay', 'noStitchWash', 'noStitchHatch', 'noStitchEdge', 'danger', 'dangerBg', 'onDanger', 'warning', 'warningBg', 'success', 'successBg'];

const COLUMNS: Record<string, string[]> = {
  'linen': ['#E8DFD0', '#F2ECE1', '#FAF7F1', '#E8DFD0', '#D9CEBC', '#7F7466', '#211C17', '#5E554B', '#F2ECE1', '#B23A26', '#F1DDD3', '#FAF7F1', '#FFFFFF', '#E3DACA', '#211C170F', '#211C171C', '#B23A262E', '#211C17', '#211C1766', '#3A2A1A24', '#F5F5F4', '#FFFFFF', '#BDBBB7', '#6C6A66', '#3A3631', '#F5F5F4B8', '#F5F5F4A6', '#6C6A66', '#3A3631', '#A3213D', '#F7E1E3', '#FFFFFF', '#8A5300', '#F8E9CC', '#2F6B45', '#DFEEE3'],
  'paper': ['#E4E4E2', '#EFEFEE', '#FAFAFA', '#E4E4E2', '#D2D2D0', '#7A7A78', '#1D1D1C', '#5B5B59', '#EFEFEE', '#B23A26', '#F2DDD8', '#FFFFFF', '#FFFFFF', '#E2E2E0', '#1D1D1C0F', '#1D1D1C1C', '#B23A262E', '#1D1D1C', '#1D1D1C66', '#00000024', '#F5F5F4', '#FFFFFF', '#BDBBB7', '#6C6A66', '#3A3631', '#F5F5F4B8', '#F5F5F4A6', '#6C6A66', '#3A3631', '#A3213D', '#F7E1E3', '#FFFFFF', '#8A5300', '#F8E9CC', '#2F6B45', '#DFEEE3'],
  'sage': ['#DCE1D5', '#E9ECE3', '#F6F8F2', '#DCE1D5', '#C8CFBE', '#6F7968', '#1C211B', '#515A4F', '#E9ECE3', '#B23A26', '#F0DBD1', '#F6F8F2', '#FFFFFF', '#D8DECF', '#1C211B0F', '#1C211B1C', '#B23A262E', '#1C211B', '#1C211B66', '#1F2A1C24', '#F5F5F4', '#FFFFFF', '#BDBBB7', '#6C6A66', '#3A3631', '#F5F5F4B8', '#F5F5F4A6', '#6C6A66', '#3A3631', '#A3213D', '#F7E1E3', '#FFFFFF', '#8A5300', '#F8E9CC', '#2F6B45', '#DFEEE3'],
  'blush': ['#E9DAD4', '#F3E8E4', '#FBF6F4', '#E9DAD4', '#DDC9C2', '#85716C', '#241B1C', '#62524F', '#F3E8E4', '#B23A26', '#EDCFC6', '#FBF6F4', '#FFFFFF', '#E4D9D5', '#241B1C0F', '#241B1C1C', '#B23A262E', '#241B1C', '#241B1C66', '#3A1F1C24', '#F5F5F4', '#FFFFFF', '#BDBBB7', '#6C6A66', '#3A3631', '#F5F5F4B8', '#F5F5F4A6', '#6C6A66', '#3A3631', '#A3213D', '#F7E1E3', '#FFFFFF', '#8A5300', '#F8E9CC', '#2F6B45', '#DFEEE3'],
  'charcoal': ['#171411', '#1F1B17', '#29241F', '#13110E', '#37312B', '#7A7065', '#EDE6DA', '#AEA497', '#211C17', '#E4694E', '#45261E', '#14110E', '#14110E', '#2E2924', '#F2ECE112', '#F2ECE121', '#E4694E3D', '#EDE6DA', '#0A080699', '#00000066', '#2B2825', '#36332F', '#8C877F66', '#8C877F', '#D9D3C9', '#2B2825B8', '#2B2825A6', '#B3ADA3', '#EDE6DA', '#F08A98', '#4A1F26', '#14110E', '#E9B45A', '#43321A', '#7FC495', '#1D3A28'],
  'midnight': ['#0F1218', '#161A22', '#1F2430', '#0C0E13', '#2A3040', '#6E788C', '#E6E9F0', '#A0A8B8', '#161A22', '#E4694E', '#3D2226', '#12151C', '#12151C', '#252B38', '#E6E9F012', '#E6E9F021', '#E4694E3D', '#E6E9F0', '#05070A99', '#00000073', '#2B2825', '#36332F', '#8C877F66', '#8C877F', '#D9D3C9', '#2B2825B8', '#2B2825A6', '#B3ADA3', '#EDE6DA', '#F08A98', '#4A1F26', '#14110E', '#E9B45A', '#43321A', '#7FC495', '#1D3A28'],
  'high-contrast': ['#FFFFFF', '#FFFFFF', '#FFFFFF', '#F2F2F2', '#595959', '#000000', '#000000', '#333333', '#FFFFFF', '#8F2410', '#FFE0D6', '#FFFFFF', '#FFFFFF', '#FFFFFF', '#0000001A', '#00000033', '#8F241040', '#0038C8', '#000000A6', '#00000000', '#FFFFFF', '#FFFFFF', '#767676', '#000000', '#000000', '#FFFFFFCC', '#FFFFFFB3', '#000000', '#000000', '#A3213D', '#F7E1E3', '#FFFFFF', '#8A5300', '#F8E9CC', '#2F6B45', '#DFEEE3'],
};

const NAMES: Record<string, string> = {
  linen: 'Linen', paper: 'Paper', sage: 'Sage', blush: 'Blush', charcoal: 'Charcoal', midnight: 'Midnight',
  'high-contrast': 'High contrast',
};
const DARK = new Set(['charcoal', 'midnight']);

export const BUILT_IN_THEME_IDS = Object.keys(COLUMNS);

// A null-prototype table: a theme id read from a file ("constructor", "__proto__")
// must never find something every object inherits.
export const BUILT_IN_THEMES: Readonly<Record<string, ThemeRecord>> = Object.freeze(
  Object.assign(Object.create(null) as Record<string, ThemeRecord>, Object.fromEntries(
    BUILT_IN_THEME_IDS.map((id) => [
      id,
      {
        schemaVersion: 1,
        id,
        name: NAMES[id],
        basedOn: null,
        mode: DARK.has(id) ? 'dark' : 'light',
        tokens: Object.fromEntries(TOKEN_ORDER.map((t, i) => [t, COLUMNS[id][i]])) as ThemeRecord['tokens'],
      } satisfies ThemeRecord,
    ]),
  )),
);

/** The built-in theme with this id, looked up among the table's own keys only. */
export function builtInTheme(id: string): ThemeRecord | undefined {
  return Object.hasOwn(BUILT_IN_THEMES, id) ? BUILT_IN_THEMES[id] : undefined;
}

// A malformed built-in theme must never ship: fail as soon as the module loads.
for (const theme of Object.values(BUILT_IN_THEMES)) {
  if (theme.mode !== 'light' && theme.mode !== 'dark') throw new Error(`Theme ${theme.id}: bad mode`);
  for (const token of TOKEN_ORDER) {
    if (!/^#(?:[0-9A-F]{6}|[0-9A-F]{8})$/.test(theme.tokens[token] ?? ''))
      throw new Error(`Theme ${theme.id}: token ${token} missing or not hex`);
  }
}
