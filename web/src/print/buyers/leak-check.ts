/**
 * The leaked-copy check as the dialog runs it: a file's bytes to a status
 * (a PDF read for all three carriers, anything else read as a picture of a
 * chart page), then the finding put into words with the copies log.
 */
import type { CopyRecord } from './copies-log';
import type { MarkCarrier } from './mark';
import { findBuyerMarkInPdf, looksLikePdf, type CheckResult } from './find-in-pdf';
import { findBuyerMarkInPictures, type GreyPicture } from './find-in-pictures';

export type LeakSource = 'pdf' | 'picture';
export interface LeakCheck { source: LeakSource; result: CheckResult }

/** Decodes a picture file to grey values, or null when it is unreadable or past the intake's caps. */
export type PictureDecoder = (bytes: Uint8Array) => Promise<GreyPicture | null>;

const nothing = (status: CheckResult['status']): CheckResult => ({ status, mark: null, copyId: null, findings: [], placedCount: 0, grid: null });

export async function checkLeakedFile(bytes: Uint8Array, decodePicture: PictureDecoder): Promise<LeakCheck> {
  if (looksLikePdf(bytes)) return { source: 'pdf', result: findBuyerMarkInPdf(bytes) };
  const picture = await decodePicture(bytes).catch(() => null);
  if (!picture) return { source: 'picture', result: nothing('unreadable') };
  const grid = findBuyerMarkInPictures([picture]);
  if (!grid) return { source: 'picture', result: { ...nothing('notFound') } };
  return {
    source: 'picture',
    result: { status: 'found', mark: null, copyId: grid.copyId, findings: [{ carrier: 'grid', mark: null, copyId: grid.copyId, placed: [] }], placedCount: 3, grid },
  };
}

type T = (key: string, vars?: Record<string, string | number>) => string;

/** Day, abbreviated month and year in the interface locale; the raw text when it is not a date. */
export function leakDate(text: string, locale: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return text;
  const when = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  if (when.getMonth() !== Number(match[2]) - 1) return text;
  return new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'short', year: 'numeric' }).format(when);
}

export interface LeakReport {
  lines: string[];
  /** The copy id and places line, for the clipboard. */
  copyText: string;
  logged: CopyRecord | null;
}

/** The finding in words: who the copy was made for, whether the log knows it, and which marks were found. */
export function leakReport(check: LeakCheck, log: readonly CopyRecord[], t: T, locale: string): LeakReport {
  const { result, source } = check;
  const logged = result.copyId ? log.find((r) => r.copyId === result.copyId) ?? null : null;
  const lines: string[] = [];
  if (result.status === 'notFound') lines.push(t(source === 'pdf' ? 'leak.notFound' : 'leak.notFoundScan'));
  else if (result.status !== 'found' && result.status !== 'conflicting') lines.push(t('leak.unreadable'));
  else if (result.status === 'conflicting') {
    lines.push(t('leak.conflict'));
    for (const finding of result.findings) {
      const place = t(`leak.place.${finding.carrier}`);
      const copy = t('leak.place.copy', { copyId: finding.copyId });
      lines.push(finding.mark
        ? t('leak.place.says', { place, name: finding.mark.name, order: finding.mark.order || '—', copy })
        : t('leak.place.saysCopy', { place, copy }));
    }
  } else {
    const named = result.mark ?? (logged ? { name: logged.name, order: logged.order, madeOn: logged.madeOn } : null);
    if (result.mark || !result.findings.every((f) => f.carrier === 'grid')) {
      if (named) {
        const date = leakDate(named.madeOn, locale);
        lines.push(named.order ? t('leak.found', { name: named.name, order: named.order, date }) : t('leak.foundNoOrder', { name: named.name, date }));
      }
      lines.push(logged ? t('leak.inLog', { file: logged.file }) : t('leak.notInLog', { copyId: result.copyId ?? '' }));
    } else {
      lines.push(t('leak.gridOnly', { copyId: result.copyId ?? '' }));
      lines.push(logged
        ? t('leak.gridInLog', { name: logged.name, order: logged.order || '—', date: leakDate(logged.madeOn, locale) })
        : t('leak.gridNotInLog', { copyId: result.copyId ?? '' }));
    }
  }
  let places = '';
  if (result.status === 'found' || result.status === 'conflicting') {
    const carriers = new Set<MarkCarrier>(result.findings.map((f) => f.carrier));
    places = t('leak.places', { found: carriers.size, placed: Math.max(result.placedCount, carriers.size) });
    lines.push(places);
  }
  const copyLine = result.copyId ? t('leak.place.copy', { copyId: result.copyId }) : '';
  const copyText = [...lines.filter((line) => line !== places), copyLine, places].filter((line) => line !== '').join('\n');
  return { lines, copyText, logged };
}
