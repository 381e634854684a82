import { describe, expect, it } from 'vitest';
import { shellStrings } from '../../../src/strings';
import { createLookup } from '../../../src/strings/lookup';
import type { ListenReason } from '../../../src/services/voice';
import type { ReaderState } from '../../../src/voice';
import { positionOf, rateAt, ratePercent } from '../../../src/voice-ui/speed';
import { barNotice, barTitle, failureText, micLabel, nextLabel, settingsPaneFor, voiceLabel } from '../../../src/voice-ui/texts';

const t = createLookup(shellStrings);

const state = (patch: Partial<ReaderState>): ReaderState => ({
  phase: 'speaking', row: 11, kind: 'row', number: 12, line: 'Row 12', step: 0, steps: 3, atEnd: false, isLast: false, notice: null, voices: [], ...patch,
});

describe('the speed slider', () => {
  it.each([
    [0.5, -5, 0.5],
    [0.95, 0, 1],
    [1, 0, 1],
    [1.3, 1, 1.2],
    [2, 5, 2],
  ])('rate %s sits at position %s, which gives %s', (rate, position, back) => {
    expect(positionOf(rate)).toBe(position);
    expect(rateAt(positionOf(rate))).toBe(back);
  });

  it('steps in tenths below normal and fifths above, in hundredths, shown as a percent', () => {
    expect([-5, -3, -1, 0, 1, 3, 5].map(rateAt)).toEqual([0.5, 0.7, 0.9, 1, 1.2, 1.6, 2]);
    expect(t('readAloud.speedValue', { percent: ratePercent(rateAt(-3)) })).toBe('70% of normal speed');
  });
});

describe('the reading bar texts', () => {
  it.each<[string, Partial<ReaderState>, boolean, string]>([
    ['finding voices', { phase: 'loading' }, false, 'Finding the voices on this computer…'],
    ['no voices', { phase: 'noVoices' }, false, 'Reading aloud'],
    ['no row', { row: null }, false, 'Reading aloud'],
    ['paused on a round', { phase: 'paused', kind: 'round', number: 4 }, false, 'Paused on round 4'],
    ['a colour at a time', { step: 1 }, true, 'Row 12 · color 2 of 3'],
    ['a colour past the last step', { step: 5 }, true, 'Row 12 · color 3 of 3'],
    ['a whole diagonal', { kind: 'diagonal', number: 7 }, false, 'Reading diagonal 7'],
    ['a crochet row with no steps, colour unit', { steps: 0 }, true, 'Reading row 12'],
  ])('title: %s', (_n, patch, colorUnit, expected) => {
    expect(barTitle(t, state(patch), colorUnit)).toBe(expected);
  });

  it.each<[string, Partial<ReaderState>, boolean, string | null, string]>([
    ['a changed row', { notice: 'changed' }, false, 'Row 12 changed. Repeat to hear it again.', 'Next row'],
    ['the last row, row unit', { isLast: true, phase: 'idle' }, false, 'That was the last row.', 'Done'],
    ['the last row before its end, colour unit', { isLast: true }, true, null, 'Next color'],
    ['the last row at its end, colour unit', { isLast: true, atEnd: true }, true, 'That was the last row.', 'Done'],
    ['a voice that went away on the last row', { isLast: true, notice: 'voiceGone' }, false, "Your voice isn't available anymore, so the default voice is reading.", 'Done'],
    ['the window in the background', { notice: 'blurred' }, false, "Quillora isn't the active window, so your keys aren't reaching it. Click anywhere in it to carry on.", 'Next row'],
  ])('notice and Next: %s', (_n, patch, colorUnit, notice, next) => {
    expect(barNotice(t, state(patch), colorUnit)).toBe(notice);
    expect(nextLabel(t, state(patch), colorUnit)).toBe(next);
  });

  it('labels the microphone button by mode and state', () => {
    expect([micLabel(t, true, true), micLabel(t, false, true), micLabel(t, false, false)]).toEqual(['Hold to talk', 'Stop listening', "Listen for 'next'"]);
  });

  it('names a voice with its language in the interface language, or bare', () => {
    expect(voiceLabel(t, { name: 'Alba', lang: 'en-GB' }, 'en')).toBe('Alba · British English');
    expect(voiceLabel(t, { name: 'Alba', lang: '' }, 'en')).toBe('Alba');
  });
});

describe('listening failures', () => {
  it.each<[ListenReason, 'linux' | 'macos' | 'windows', RegExp, string | null]>([
    ['micDenied', 'linux', /sound settings/, null],
    ['micDenied', 'macos', /Privacy & Security › Microphone/, 'microphone'],
    ['speechDenied', 'linux', /privacy settings/, null],
    ['speechDenied', 'windows', /Speech Recognition/, 'speechRecognition'],
    ['languageMissing', 'linux', /aren't available on this computer/, null],
    ['languageMissing', 'windows', /English only/, null],
    ['languageMissing', 'macos', /Dictation/, null],
    ['noMic', 'linux', /No microphone found/, null],
    ['reinstall', 'linux', /installing Quillora again|Installing Quillora again/, null],
  ])('%s on %s', (reason, os, text, pane) => {
    expect(failureText(t, reason, os)).toMatch(text);
    // Linux has no privacy panes to open: no "Open Settings" there.
    expect(settingsPaneFor(reason, os)).toBe(pane);
  });
});
