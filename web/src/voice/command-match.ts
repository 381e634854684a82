// The in-page recognizer's grammar, and matching what it heard against the
// commands. The grammar holds only the command phrases and "[unk]", so
// speech outside them comes back as unknown.
import type { ListenCommand, ListenConfidence, ListenEvent } from '../services/voice';

export const UNKNOWN_WORD = '[unk]';

export const normalisePhrase = (phrase: string): string => phrase.trim().toLowerCase().replace(/\s+/g, ' ');

/** Every phrase once, in the order first seen, then the unknown token. */
export function grammarOf(commands: readonly ListenCommand[]): string[] {
  const seen = new Set<string>();
  for (const command of commands) {
    for (const phrase of command.phrases) {
      const p = normalisePhrase(phrase);
      if (p) seen.add(p);
    }
  }
  return [...seen, UNKNOWN_WORD];
}

export interface HeardWord {
  word: string;
  conf: number;
}

interface Candidate {
  id: string;
  words: string[];
}

/** What one result of the recognizer means: a command, a miss, or nothing. */
export function matchResult(text: string, words: readonly HeardWord[], commands: readonly ListenCommand[]): ListenEvent | null {
  const normal = normalisePhrase(text);
  const tokens = normal ? normal.split(' ') : [];
  if (tokens.length === 0) return null;
  const lowest = Math.min(1, ...words.map((w) => w.conf));
  const confidence = (i: number): number => (words.length === tokens.length ? words[i]!.conf : lowest);

  const candidates: Candidate[] = [];
  for (const command of commands) {
    for (const phrase of command.phrases) {
      const p = normalisePhrase(phrase);
      if (p) candidates.push({ id: command.id, words: p.split(' ') });
    }
  }
  // Longest first; the sort is stable, so ties keep command and phrase order.
  candidates.sort((a, b) => b.words.length - a.words.length);

  const matches: { id: string; phrase: string; conf: number }[] = [];
  let unmatched = false;
  for (let at = 0; at < tokens.length; ) {
    const found = tokens[at] === UNKNOWN_WORD ? undefined : candidates.find((c) => c.words.every((w, j) => tokens[at + j] === w));
    if (!found) {
      unmatched = true;
      at++;
      continue;
    }
    let conf = 1;
    for (let j = 0; j < found.words.length; j++) conf = Math.min(conf, confidence(at + j));
    matches.push({ id: found.id, phrase: found.words.join(' '), conf });
    at += found.words.length;
  }
  if (matches.length === 0 || new Set(matches.map((m) => m.id)).size > 1) return { type: 'missed' };
  const c = Math.min(...matches.map((m) => m.conf));
  const grade: ListenConfidence = c < 0.6 ? 'low' : c >= 0.9 && matches.length === 1 && !unmatched ? 'high' : 'medium';
  return { type: 'heard', id: matches[0]!.id, phrase: matches[0]!.phrase, confidence: grade };
}
