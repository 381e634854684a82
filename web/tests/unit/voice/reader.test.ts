import { describe, expect, it } from 'vitest';
import { ReadAloudReader } from '../../../src/voice/reader';
import { fakeSpeech, flush, manualClock, prefsOf, rowSource } from './helpers/fakes';

function setup(rows: string[][], patch: Parameters<typeof prefsOf>[0] = {}, start: number | null = null) {
  const clock = manualClock();
  const speech = fakeSpeech();
  const rs = rowSource(rows, start);
  const prefs = prefsOf(patch);
  const focus = new EventTarget();
  const reader = new ReadAloudReader({ source: rs.source, speech, prefs: () => prefs, window: focus, now: clock.now });
  rs.follow((i) => reader.onCurrentChanged(i));
  const heard = async () => {
    await flush();
    const out = [...speech.said];
    speech.said.length = 0;
    return out;
  };
  return { clock, speech, rs, prefs, reader, heard, focus };
}

const ROWS = [['1 A.', '2 B.'], ['3 C.']];

describe('the reader', () => {
  it('in colour unit steps through the runs, the end of the row and back, then on to the next row', async () => {
    const { reader, speech, heard } = setup(ROWS, { unit: 'color' });
    reader.start();
    await flush();
    expect(reader.getState()).toMatchObject({ phase: 'speaking', row: 0, step: 0, steps: 2, line: 'Row 1' });
    expect(await heard()).toEqual(['Row 1.']);
    await speech.finishAll();
    expect(await heard()).toEqual(['1 A.']);
    reader.next();
    await speech.finishAll();
    reader.next();
    await speech.finishAll();
    expect(await heard()).toEqual(['2 B.', 'Total 1.', 'End of Row 1.']);
    expect(reader.getState()).toMatchObject({ phase: 'idle', row: 0, step: 1, atEnd: true });
    reader.back();
    await speech.finishAll();
    expect(await heard()).toEqual(['2 B.']);
    expect(reader.getState()).toMatchObject({ atEnd: false, step: 1 });
    reader.next();
    await speech.finishAll();
    reader.next();
    await speech.finishAll();
    await heard();
    expect(reader.getState()).toMatchObject({ row: 1, step: 0, isLast: true });
  });

  it('on the last row says only that it was the last row', async () => {
    const { reader, speech, heard } = setup(ROWS, {}, 1);
    reader.start();
    await flush();
    await speech.finishAll();
    expect(await heard()).toEqual(['Row 2.', '3 C.', 'Total 2.', 'That was the last row.']);
    reader.next();
    await speech.finishAll();
    expect(await heard()).toEqual(['That was the last row.']);
    expect(reader.getState()).toMatchObject({ row: 1, isLast: true, phase: 'idle' });
  });

  it('resumes after a pause at the sentence that was interrupted', async () => {
    const { reader, speech, heard } = setup([['1 A.', '2 B.', '3 C.']]);
    reader.start();
    await flush();
    await speech.finish();
    await speech.finish();
    expect(speech.speaking()).toBe('2 B.');
    reader.togglePause();
    await flush();
    expect(reader.getState().phase).toBe('paused');
    await heard();
    reader.togglePause();
    await speech.finishAll();
    expect(await heard()).toEqual(['2 B.', '3 C.', 'Total 1.', 'That was the last row.']);
    expect(reader.getState().phase).toBe('idle');
  });

  it('a row that changes underneath goes quiet with "changed"; a settings change alone does not', async () => {
    const { reader, speech, heard, rs } = setup(ROWS);
    reader.start();
    await flush();
    await speech.finish();
    rs.state.rows = [['9 Z.'], ['3 C.']];
    reader.prefsChanged();
    reader.onRowsChanged();
    expect(reader.getState().notice).toBeNull();
    rs.state.rows = [['8 Y.', '7 X.']];
    reader.onRowsChanged();
    await flush();
    expect(reader.getState()).toMatchObject({ phase: 'idle', notice: 'changed', row: 0, steps: 2, isLast: true });
    await heard();
    await flush();
    expect(await heard()).toEqual([]);
    reader.onCurrentChanged(0);
    expect(await heard()).toEqual([]);
    reader.repeat();
    expect(await heard()).toEqual(['Row 1.']);
    expect(reader.getState().notice).toBeNull();
  });

  it('reads with the default voice when the chosen one is gone, until the choice changes', async () => {
    const { reader, speech, prefs } = setup(ROWS, { voice: 'native:gone', rate: 1.5 });
    reader.start();
    await flush();
    expect(reader.getState().notice).toBe('voiceGone');
    expect(speech.options[0]).toEqual({ voice: null, rate: 1.5 });
    prefs.voice = 'native:b';
    reader.prefsChanged();
    expect(reader.getState().notice).toBeNull();
    reader.repeat();
    await flush();
    expect(speech.options.at(-1)).toEqual({ voice: 'native:b', rate: 1.5 });
  });

  it('fails softly: no voices, a row that cannot be read, a sentence the voice cannot say', async () => {
    const none = setup(ROWS);
    none.speech.setVoices([]);
    none.reader.start();
    await flush();
    expect(none.reader.getState().phase).toBe('noVoices');

    const { reader, speech, rs, heard } = setup(ROWS);
    rs.state.failing.add(1);
    reader.start();
    await flush();
    await speech.finish(new Error('engine died'));
    expect(reader.getState()).toMatchObject({ phase: 'idle', notice: 'failed', row: 0 });
    await heard();
    reader.next();
    await flush();
    expect(reader.getState()).toMatchObject({ phase: 'idle', notice: 'failed', row: 1, isLast: true });
    expect(await heard()).toEqual([]);
  });

  it('tells the blurred window, and drops a voice search that outlived a stop', async () => {
    const { reader, focus, speech } = setup(ROWS);
    reader.start();
    reader.stop();
    await flush();
    expect(reader.getState().phase).toBe('off');
    expect(speech.said).toEqual([]);
    reader.start();
    await flush();
    focus.dispatchEvent(new Event('blur'));
    expect(reader.getState().notice).toBe('blurred');
    focus.dispatchEvent(new Event('focus'));
    expect(reader.getState().notice).toBeNull();
    reader.stop();
    focus.dispatchEvent(new Event('blur'));
    expect(reader.getState().notice).toBeNull();
  });

  it('hears its own voice for 1,200 ms after a sentence, as whole runs of words', async () => {
    const { reader, speech, clock } = setup([["Next row, then the bead's edge."]]);
    reader.start();
    await flush();
    await speech.finish();
    expect(speech.speaking()).toBe("Next row, then the bead's edge.");
    expect([reader.echoes('next row'), reader.echoes("BEAD'S edge"), reader.echoes('row next'), reader.echoes('ext row'), reader.echoes(' ')]).toEqual([
      true,
      true,
      false,
      false,
      false,
    ]);
    clock.advance(5000);
    await speech.finish();
    expect(speech.speaking()).toBe('Total 1.');
    expect(reader.echoes('next row')).toBe(false);
    await speech.finishAll();
    clock.advance(1200);
    expect([reader.voiceBusy(), reader.echoes('the last row')]).toEqual([true, true]);
    clock.advance(1);
    expect([reader.voiceBusy(), reader.echoes('the last row')]).toEqual([false, false]);
  });
});
