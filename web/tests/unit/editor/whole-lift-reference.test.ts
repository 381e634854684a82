import { describe, expect, it } from 'vitest';
import { addLayer, layerStackOf, moveLayer, renameLayer, setCellRuns, setCells, setLayersVisible, type StitchLayer } from '../../../src/core';
import { MoveFloat } from '../../../src/editor/tools/floats';
import { clearColorOf } from '../../../src/editor/paint-colors';
import { cellsOf, chart, rig } from './harness';

/** A small repeatable random source. */
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 2 ** 32);
}

const COLS = 9, ROWS = 7, SQUARES = COLS * ROWS;
const KEYS = [1, 2, 3, 4];

/** The plain model: every layer's squares, bottom first. */
type Model = number[][];

const flatten = (layers: Model, hidden: boolean[] = []): number[] => Array.from({ length: SQUARES }, (_, i) => {
  for (let l = layers.length - 1; l >= 0; l--) if (!hidden[l] && layers[l]![i] !== 0) return layers[l]![i]!;
  return 0;
});

/** A layer's squares moved by (dx, dy): what falls off the chart is lost, where nothing lands is empty. */
function shifted(cells: number[], dx: number, dy: number): number[] {
  const out = new Array<number>(SQUARES).fill(0);
  for (let r = 0; r < ROWS; r++) for (let c = 0; c < COLS; c++) {
    const x = c + dx, y = r + dy;
    if (x >= 0 && y >= 0 && x < COLS && y < ROWS) out[y * COLS + x] = cells[r * COLS + c]!;
  }
  return out;
}

function layeredRig(rand: () => number) {
  const r = rig({ pattern: chart({ cols: COLS, rows: ROWS, keys: KEYS }) });
  const scatter = (share: number) => {
    const squares = Array.from({ length: SQUARES }, (_, i) => i).filter(() => rand() < share);
    if (squares.length) r.doc.execute(setCells(squares, KEYS[Math.floor(rand() * KEYS.length)]!));
  };
  scatter(0.6);
  r.doc.execute(addLayer({ name: 'Middle' }));
  scatter(0.3);
  r.doc.execute(addLayer({ name: 'Top' }));
  scatter(0.2);
  return r;
}

describe('whole-chart lifts, moves, places, paints, undo and redo against a plain model', () => {
  it.each(Array.from({ length: Number(process.env.LIFT_SEEDS ?? 8) }, (_, k) => k + 1))('seed %i: every step leaves every layer and the chart as the model has them', (seed) => {
    const rand = random(seed);
    const r = layeredRig(rand);
    const stack = () => layerStackOf(r.doc.pattern)!;
    const layersOf = (): Model => stack().layers.map((l) => Array.from((l as StitchLayer).cells));
    const ids = stack().layers.map((l) => l.id);
    // The model's states along the history: the current one at `at`.
    const states: Model[] = [layersOf()];
    const hiddens: boolean[][] = [[false, false, false]];
    let at = 0;
    const check = (step: string) => {
      const want = states[at]!;
      expect(layersOf(), step).toEqual(want);
      expect(cellsOf(r.doc), step).toEqual(flatten(want, hiddens[at]));
    };
    const push = (next: Model, hidden = hiddens[at]!) => {
      states.length = at + 1;
      hiddens.length = at + 1;
      states.push(next);
      hiddens.push(hidden);
      at++;
    };
    const log: string[] = [];
    for (let n = 0; n < Number(process.env.LIFT_STEPS ?? 120); n++) {
      const layer = Math.floor(rand() * ids.length);
      r.doc.setActiveLayer(ids[layer]!);
      const pick = rand();
      const model = states[at]!.map((l) => l.slice());
      if (pick < 0.3) {
        if (clearColorOf(r.doc.pattern, ids[layer]!) !== 0) continue;
        r.ctl.setTool('select');
        r.doc.setSelection({ col: 0, row: 0, cols: COLS, rows: ROWS, mask: new Uint8Array(SQUARES).fill(1) });
        const float = MoveFloat.lift(r.ctl);
        if (!float) continue;
        const moves = 1 + Math.floor(rand() * 3);
        for (let k = 0; k < moves; k++) float.nudge(Math.floor(rand() * 5) - 2, Math.floor(rand() * 5) - 2);
        const { dx, dy } = float;
        const cancel = rand() < 0.15;
        log.push(`lift ${layer} by ${dx},${dy}${cancel ? ' cancelled' : ''}`);
        const before = r.doc.history.position;
        if (cancel) r.ctl.cancelFloat();
        else r.ctl.placeFloat();
        if (r.doc.history.position === before) {
          check(log.join('; '));
          continue;
        }
        model[layer] = shifted(model[layer]!, dx, dy);
        push(model);
      } else if (pick < 0.45) {
        const squares = Array.from({ length: SQUARES }, (_, i) => i).filter(() => rand() < 0.2);
        const key = rand() < 0.3 ? 0 : KEYS[Math.floor(rand() * KEYS.length)]!;
        log.push(`paint ${layer} ${key} on ${squares.length}`);
        const before = r.doc.history.position;
        if (hiddens[at]![layer]) continue;
        if (squares.length) r.doc.execute(setCells(squares, key));
        for (const i of squares) model[layer]![i] = key;
        if (r.doc.history.position !== before) push(model);
      } else if (pick < 0.52) {
        if (hiddens[at]![layer]) continue;
        log.push(`clear ${layer}`);
        const before = r.doc.history.position;
        r.doc.execute(setCellRuns(Uint32Array.of(0, SQUARES), 0));
        model[layer]!.fill(0);
        if (r.doc.history.position !== before) push(model);
      } else if (pick < 0.56) {
        const dx = Math.floor(rand() * 5) - 2, dy = Math.floor(rand() * 5) - 2;
        if (dx === 0 && dy === 0) continue;
        log.push(`move layer ${layer} by ${dx},${dy}`);
        r.doc.execute(moveLayer(ids[layer]!, dx, dy));
        model[layer] = shifted(model[layer]!, dx, dy);
        push(model);
      } else if (pick < 0.59) {
        log.push(`rename ${layer}`);
        r.doc.execute(renameLayer(ids[layer]!, `n${n}`));
        push(model);
      } else if (pick < 0.62) {
        const hidden = hiddens[at]!.slice();
        hidden[layer] = !hidden[layer];
        log.push(`${hidden[layer] ? 'hide' : 'show'} ${layer}`);
        r.doc.execute(setLayersVisible({ [ids[layer]!]: !hidden[layer] }));
        push(model, hidden);
      } else if (pick < 0.8) {
        if (at === 0) continue;
        log.push('undo');
        r.ctl.undo();
        at--;
      } else {
        if (at === states.length - 1) continue;
        log.push('redo');
        r.ctl.redo();
        at++;
      }
      check(log.join('; '));
    }
  });
});
