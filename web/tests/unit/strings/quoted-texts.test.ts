// Texts the interface must say word for word, read through the real tables the
// window uses (the shell's over the editor's), with their placeholders filled.
import { describe, expect, it } from 'vitest';
import { garmentWording } from '../../../src/garment';
import { createLookup, mergeTables, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';

const t = createLookup(mergeTables(editorStrings, shellStrings));

describe('texts as the program must say them', () => {
  it.each([
    ['documents.readOnly.newerVersion', {}, 'This chart was made with a newer version of Quillora. You can look at it and print it. To edit it, update Quillora.'],
    ['tpl.new.tile', { count: 3 }, 'Your templates'],
    ['status.spotlight', { name: 'Berry', count: 1 }, 'Highlighting Berry · 1 corner-only join'],
    ['status.spotlight', { name: 'Berry', count: 4 }, 'Highlighting Berry · 4 corner-only joins'],
    ['cmd.layers.addPhoto', {}, 'Add tracing photo…'],
    ['layers.addPhoto', {}, 'Tracing photo…'],
    ['cmd.color.showPickerAtPoint', {}, 'Pick color at p&oint'],
  ])('%s', (key, vars, text) => expect(t(key, vars)).toBe(text));

  it.each([
    ['name.joined', { piece: 'Back' }, 'Back, joined part'],
    ['rib.join', { slst: 'sl st', advance: 2 }, 'sl st through both loops in each of the next 2 body sts, do not ch 1, turn (join slip stitches do not count)'],
    ['landmark.underarm', { inches: 14.5, ending: ', ending on a wrong side row' }, 'Underarm: about 14.5 in so far, ending on a wrong side row.'],
    ['landmark.ending', { side: 'right side' }, ', ending on a right side row'],
  ])('garment %s', (key, vars, text) => expect(garmentWording('US').text(key, vars)).toBe(text));
});
