/**
 * Documents as they travel from the preparation worker: without fonts and
 * wording functions, which cannot be cloned and which the interface makes
 * again from the font bytes and the writing language it already has. The
 * plain texts of the document's wording go along, and so does whatever a
 * package added after the standard materials lede.
 */
import { plainExtensions, type Pattern } from '../../core';
import type { PrintFonts } from '../pdf-page';
import type { PrintDocument } from '../print-document';
import {
  documentWording, englishPrintTranslator, rebuildWording, wordingTexts,
  type PrintLanguageChoice, type PrintWording,
} from '../print-wording';
import { LEDE_NOT_TRANSFERABLE, UNREADABLE_ANSWER } from './errors';

export interface SentDocument extends Omit<PrintDocument, 'fonts' | 'wording'> {
  texts: Record<string, string>;
  ledeSuffix: string;
}

export interface WordingSource { locale: string; choice: PrintLanguageChoice }

/** The chart with its live extension records written out, so that it can be cloned to or from a worker. */
export function plainPattern(pattern: Pattern): Pattern {
  return { ...pattern, extensions: plainExtensions(pattern) };
}

/** The charts a document's pages carry, plain as well. */
function plainPages(pages: PrintDocument['pages']): PrintDocument['pages'] {
  return pages.map((page) => {
    if (page.kind !== 'chart') return page;
    return { ...page, pattern: plainPattern(page.pattern), ...(page.samples ? { samples: page.samples.map((s) => ({ ...s, pattern: plainPattern(s.pattern) })) } : {}) };
  });
}

function standardWording(document: Pick<PrintDocument, 'pattern'>, source: WordingSource) {
  return documentWording(englishPrintTranslator(source.locale), document.pattern, source.choice);
}

export function sendDocument(document: PrintDocument, source: WordingSource): SentDocument {
  const { fonts: _fonts, wording, ...rest } = document;
  const standard = standardWording(document, source);
  const texts: Record<string, string> = {};
  for (const name of Object.keys(wordingTexts(standard.translator))) {
    const entry = (wording as unknown as Record<string, unknown>)[name];
    if (typeof entry === 'function') texts[name] = String((entry as () => unknown)());
  }
  const title = { title: document.info.title };
  const lede = wording.materialsLede(title);
  const base = standard.wording.materialsLede(title);
  if (!lede.startsWith(base)) throw new Error(LEDE_NOT_TRANSFERABLE);
  return { ...rest, pattern: plainPattern(rest.pattern), pages: plainPages(rest.pages), texts, ledeSuffix: lede.slice(base.length) };
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The document again, with the interface's fonts and the wording rebuilt from the sent texts. */
export function receiveDocument(sent: unknown, fonts: PrintFonts, source: WordingSource): PrintDocument {
  if (!isRecord(sent) || !Array.isArray(sent.pages) || !isRecord(sent.pattern) || !isRecord(sent.info) || !isRecord(sent.texts) || typeof sent.ledeSuffix !== 'string') {
    throw new Error(UNREADABLE_ANSWER);
  }
  const { texts, ledeSuffix, ...rest } = sent as unknown as SentDocument;
  const standard = standardWording(rest, source);
  const wording: PrintWording = rebuildWording(standard.wording, texts);
  if (ledeSuffix) wording.materialsLede = (args) => standard.wording.materialsLede(args) + ledeSuffix;
  return { ...rest, fonts, wording } as PrintDocument;
}
