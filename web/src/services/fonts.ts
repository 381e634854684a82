// The relay to the maker's web-font service and the installed fonts.
import { FontsOfflineError, isNativeFailure } from './errors';
import { decodeFontFrame, type FontAnswer } from './frames';
import { answerBytes, type Transport } from './transport';

export interface FontsService {
  readonly available: true;
  get(path: string, ifNoneMatch?: string | null): Promise<FontAnswer>;
}

export interface SystemFontsService {
  list(refresh?: boolean): Promise<unknown>;
  bytes(key: string): Promise<Uint8Array>;
}

export function createFontsService(t: Transport): FontsService {
  return {
    available: true,
    async get(path, ifNoneMatch) {
      let answer: unknown;
      try {
        answer = await t.invoke('fonts_api_get', { path, ifNoneMatch: ifNoneMatch ?? null });
      } catch (failure) {
        if (isNativeFailure(failure)) {
          const message = failure.message ?? failure.kind;
          if (failure.kind === 'offline') throw new FontsOfflineError(message, { cause: failure });
          throw new Error(message, { cause: failure });
        }
        throw new Error('the font request could not be made', { cause: failure });
      }
      return decodeFontFrame(answerBytes(answer));
    },
  };
}

export function createSystemFontsService(t: Transport): SystemFontsService {
  return {
    list: (refresh = false) => t.invoke('system_fonts_list', { refresh }),
    bytes: async (key) => answerBytes(await t.invoke('system_font_bytes', { key })),
  };
}
