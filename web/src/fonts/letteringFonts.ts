// The font loader: turns an outline font id into a parsed face, one load per
// face at a time, and remembers faces that are missing or failed so a chart
// redrawn many times a second does not ask again.
import { faceCacheKey, parseOutlineFontId } from './fontIds';
import { loadFontParser } from './fontFile';
import { openOutlineFont, type OutlineFace } from './outlineFont';
import type { ShippedFont } from './shippedFonts';

export type FaceStatus = 'ready' | 'loading' | 'missing' | 'failed';

export interface LetteringFontSources {
  bundled(record: ShippedFont): Promise<{ regular: Uint8Array; bold: Uint8Array | null } | null>;
  downloaded(familyId: string): Promise<{
    regular: Uint8Array;
    bold: Uint8Array | null;
    italic: Uint8Array | null;
    boldItalic: Uint8Array | null;
    name: string;
  } | null>;
  system(family: string, italic: boolean): Promise<{ regular: Uint8Array; bold: Uint8Array | null; name: string } | null>;
  user(userId: string): Promise<{ bytes: Uint8Array; name: string } | null>;
}

export interface LetteringFonts {
  get(id: string, italic?: boolean): OutlineFace | null;
  status(id: string, italic?: boolean): FaceStatus;
  load(id: string, italic?: boolean): Promise<OutlineFace | null>;
  forget(id: string): void;
}

export interface LetteringFontsDeps {
  shipped: ReadonlyMap<string, ShippedFont>;
  sources: LetteringFontSources;
  onChange: (id: string) => void;
}

export function createLetteringFonts(deps: LetteringFontsDeps): LetteringFonts {
  const faces = new Map<string, OutlineFace>();
  const states = new Map<string, Exclude<FaceStatus, 'ready'>>();
  const pending = new Map<string, Promise<OutlineFace | null>>();
  const tokens = new Map<string, object>();
  const isShipped = (id: string) => deps.shipped.has(id);

  async function fetchFace(id: string, italic: boolean): Promise<OutlineFace | null> {
    const ref = parseOutlineFontId(id, isShipped);
    if (!ref) return null;
    await loadFontParser();
    switch (ref.kind) {
      case 'system': {
        const files = (italic ? await deps.sources.system(ref.family, true) : null) ?? (await deps.sources.system(ref.family, false));
        return files && openOutlineFont(files.regular, { id, family: files.name, boldBytes: files.bold });
      }
      case 'user': {
        const file = await deps.sources.user(id);
        return file && openOutlineFont(file.bytes, { id, family: file.name });
      }
      case 'shipped': {
        const record = deps.shipped.get(id)!;
        const files = await deps.sources.bundled(record);
        return (
          files &&
          openOutlineFont(files.regular, { id, family: record.family, capHeight: record.capHeightUnits, grid: record.grid, boldBytes: files.bold })
        );
      }
      case 'downloaded': {
        const files = await deps.sources.downloaded(ref.familyId);
        if (!files) return null;
        if (italic && files.italic) return openOutlineFont(files.italic, { id, family: files.name, boldBytes: files.boldItalic });
        return openOutlineFont(files.regular, { id, family: files.name, boldBytes: files.bold });
      }
    }
  }

  const fonts: LetteringFonts = {
    get(id, italic = false) {
      const key = faceCacheKey(id, italic);
      const face = faces.get(key);
      if (face) return face;
      if (!states.has(key)) void fonts.load(id, italic);
      return null;
    },
    status(id, italic = false) {
      const key = faceCacheKey(id, italic);
      return faces.has(key) ? 'ready' : (states.get(key) ?? 'loading');
    },
    load(id, italic = false) {
      const key = faceCacheKey(id, italic);
      const face = faces.get(key);
      if (face) return Promise.resolve(face);
      const running = pending.get(key);
      if (running) return running;
      states.set(key, 'loading');
      // The load's own token: a forget while it runs replaces or clears it.
      const token = {};
      tokens.set(key, token);
      const current = () => tokens.get(key) === token;
      const run = (async () => {
        let result: OutlineFace | null = null;
        try {
          result = await fetchFace(id, italic);
          // A forget while loading means the files changed: this answer is stale.
          if (current()) {
            if (result) {
              faces.set(key, result);
              states.delete(key);
            } else states.set(key, 'missing');
          }
        } catch {
          if (current()) states.set(key, 'failed');
          result = null;
        } finally {
          if (current()) {
            pending.delete(key);
            tokens.delete(key);
          }
        }
        deps.onChange(id);
        return result;
      })();
      pending.set(key, run);
      return run;
    },
    forget(id) {
      for (const key of [faceCacheKey(id, false), faceCacheKey(id, true)]) {
        faces.delete(key);
        states.delete(key);
        pending.delete(key);
        tokens.delete(key);
      }
    },
  };
  return fonts;
}
