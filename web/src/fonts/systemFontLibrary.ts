// The page's view of the fonts installed on the computer: the family list
// from the native scan, read on first need, and a small cache of face bytes.
import type { SystemFontsService } from '../services/fonts';

export interface SystemFontFace {
  key: string;
  style: 'normal' | 'italic' | 'oblique';
  weight: number;
  stretch: number;
}

export interface SystemFontFamily {
  family: string;
  kind: string;
  embedding: string;
  variable: boolean;
  faces: SystemFontFace[];
}

export type SystemFontStatus = 'off' | 'loading' | 'ready' | 'failed';

export interface SystemFontState {
  status: SystemFontStatus;
  families: readonly SystemFontFamily[];
}

export interface SystemFontFiles {
  regular: Uint8Array;
  bold: Uint8Array | null;
  name: string;
}

export interface SystemFontLibrary {
  open(refresh?: boolean): Promise<SystemFontState>;
  getState(): SystemFontState;
  subscribe(listener: () => void): () => void;
  family(name: string): SystemFontFamily | null;
  bytes(key: string): Promise<Uint8Array>;
  files(name: string, italic: boolean): Promise<SystemFontFiles | null>;
}

export interface SystemFontLibraryDeps {
  /** The native commands, or null where the shell has none. */
  service: SystemFontsService | null;
  /** Read each time: a new remote configuration takes effect without a restart. */
  enabled: () => boolean;
  log: { warn(event: string, fields?: Record<string, unknown>): void };
}

export const FACE_CACHE_ENTRIES = 24;
const STYLES = new Set(['normal', 'italic', 'oblique']);

/** The native list's wire form, keeping only well-formed families and faces. */
export function readFamilies(answer: unknown): SystemFontFamily[] {
  if (!Array.isArray(answer)) throw new Error('the installed fonts list is not a list');
  const families: SystemFontFamily[] = [];
  for (const item of answer) {
    if (typeof item !== 'object' || item === null) continue;
    const f = item as Record<string, unknown>;
    if (typeof f.family !== 'string' || f.family === '' || !Array.isArray(f.faces)) continue;
    const faces: SystemFontFace[] = [];
    for (const raw of f.faces) {
      const face = raw as Record<string, unknown> | null;
      if (!face || typeof face.key !== 'string' || typeof face.style !== 'string' || !STYLES.has(face.style)) continue;
      if (typeof face.weight !== 'number' || typeof face.stretch !== 'number') continue;
      faces.push({ key: face.key, style: face.style as SystemFontFace['style'], weight: face.weight, stretch: face.stretch });
    }
    if (faces.length === 0) continue;
    families.push({
      family: f.family,
      kind: typeof f.kind === 'string' ? f.kind : 'sans',
      embedding: typeof f.embedding === 'string' ? f.embedding : 'unknown',
      variable: f.variable === true,
      faces,
    });
  }
  return families;
}

/** The face nearest the wanted weight: the lowest score wins, the earlier face on a tie. */
export function chooseFace(faces: readonly SystemFontFace[], italic: boolean, bold: boolean): SystemFontFace | null {
  let candidates = faces.filter((f) => (italic ? f.style !== 'normal' : f.style === 'normal'));
  if (candidates.length === 0 && !italic) candidates = [...faces];
  const target = bold ? 700 : 400;
  let best: SystemFontFace | null = null;
  let bestScore = Infinity;
  for (const face of candidates) {
    const score = 10 * Math.abs(face.weight - target) + Math.abs(face.stretch - 5) + (face.style === 'oblique' ? 1 : 0);
    if (score < bestScore) {
      best = face;
      bestScore = score;
    }
  }
  return best;
}

/** Whether the family offers an italic choice: both upright and slanted faces. */
export function offersItalic(family: SystemFontFamily): boolean {
  return family.faces.some((f) => f.style === 'normal') && family.faces.some((f) => f.style !== 'normal');
}

const OFF: SystemFontState = Object.freeze({ status: 'off', families: Object.freeze([]) as readonly SystemFontFamily[] });

export function createSystemFontLibrary(deps: SystemFontLibraryDeps): SystemFontLibrary {
  let state: SystemFontState = { status: 'off', families: [] };
  let byName = new Map<string, SystemFontFamily>();
  let listing: Promise<SystemFontState> | null = null;
  const cache = new Map<string, Promise<Uint8Array>>();
  const listeners = new Set<() => void>();
  const isOn = () => deps.service !== null && deps.enabled();

  const set = (next: SystemFontState) => {
    state = next;
    byName = new Map(next.families.map((f) => [f.family, f]));
    for (const listener of [...listeners]) listener();
  };

  const library: SystemFontLibrary = {
    open(refresh = false) {
      if (!isOn()) return Promise.resolve(OFF);
      if (listing && !refresh) return listing;
      if (state.status === 'ready' && !refresh) return Promise.resolve(state);
      set({ status: 'loading', families: state.families });
      const run = (async () => {
        try {
          const families = readFamilies(await deps.service!.list(refresh));
          set({ status: 'ready', families });
        } catch (failure) {
          const message = failure instanceof Error ? failure.message : String(failure);
          deps.log.warn('fonts.system.failed', { message: message.slice(0, 120) });
          set({ status: 'failed', families: [] });
        }
        return state;
      })();
      listing = run;
      void run.finally(() => {
        if (listing === run) listing = null;
      });
      return run;
    },
    getState: () => (isOn() ? state : OFF),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    family: (name) => (isOn() ? (byName.get(name) ?? null) : null),
    bytes(key) {
      const cached = cache.get(key);
      if (cached) {
        // Most recently used last: the map's order is the eviction order.
        cache.delete(key);
        cache.set(key, cached);
        return cached;
      }
      const loading = deps.service ? deps.service.bytes(key) : Promise.reject(new Error('installed fonts are not available'));
      cache.set(key, loading);
      while (cache.size > FACE_CACHE_ENTRIES) cache.delete(cache.keys().next().value!);
      loading.catch(() => {
        if (cache.get(key) === loading) cache.delete(key);
      });
      return loading;
    },
    async files(name, italic) {
      if (!isOn()) return null;
      if (state.status !== 'ready') await library.open();
      const family = library.family(name);
      if (!family) return null;
      const regularFace = chooseFace(family.faces, italic, false);
      if (!regularFace) return null;
      const regular = await library.bytes(regularFace.key);
      let bold: Uint8Array | null = null;
      const boldFace = chooseFace(family.faces, italic, true);
      if (boldFace && boldFace.weight >= 600 && boldFace.key !== regularFace.key) {
        // A bold that will not come gives lettering without a real bold, not an error.
        bold = await library.bytes(boldFace.key).catch(() => null);
      }
      return { regular, bold, name: family.family };
    },
  };
  return library;
}
