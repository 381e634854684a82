// The chart editor mounted on its own with stand-in host inputs, for the
// browser tests: a 40 × 30 crochet chart, toasts and status kept in lists.
import { ProgressStore } from '../../../src/progress';
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { CommandRegistry, KeyboardDispatcher } from '../../../src/commands';
import { ChartDocument, chartLimits, createPattern, layerStackOf } from '../../../src/core';
import { ChartEditor, pieceOf, type EditorController, type EditorStatus } from '../../../src/editor';
import { draftGarment, garmentTemplate } from '../../../src/garment';
import { createLookup, mergeTables, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { buildYarnLibrary } from '../../../src/yarn';
import { fakeLettering } from './fake-lettering';
import { fakeModel } from '../../unit/smart-select/fake-model';
import { layeredCheckerboard } from '../../../bench/layered-checkerboard';

declare global {
  interface Window {
    __editor: unknown;
    __renderReady?: boolean;
    __renderError?: string;
  }
}

// With ?garment the page edits a garment piece charted as worn instead: the snap band of a jacket.
const garmentPiece = () => draftGarment(garmentTemplate('varsity-jacket-mens')!, { size: 'M' }, {}, { asWorn: true, now: new Date(0) })
  .patterns.pieces.find((p) => p.pattern.meta.title.endsWith('Snap band'))!.pattern;
// With ?materials a 20 × 10 chart of two near-identical blues and a cream, and a library with a blue line: the materials view's page.
const forMaterials = new URLSearchParams(location.search).has('materials');
function materialsChart() {
  const p = createPattern({
    craft: 'graphghan', cols: 20, rows: 10, id: 'browser-chart', now: new Date(0),
    palette: [
      { key: 1, name: 'Blue', abbrev: 'A', rgb: { r: 30, g: 60, b: 200 }, symbolId: '', order: 0 },
      { key: 2, name: 'Blue too', abbrev: 'B', rgb: { r: 32, g: 62, b: 198 }, symbolId: '', order: 1 },
      { key: 3, name: 'Cream', abbrev: 'C', rgb: { r: 250, g: 245, b: 230 }, symbolId: '', order: 2 },
    ],
  });
  p.cells.fill(1, 0, 50);
  p.cells.fill(2, 50, 80);
  p.cells.fill(3, 80, 200);
  return p;
}
// With ?colors a 40 × 30 chart of 200 colours (?colors=N: of N, up to the palette's limit): the palette strip's page.
const colorCount = Math.min(chartLimits.maxPaletteEntries, Math.max(1, Number(new URLSearchParams(location.search).get('colors')) || 200));
const manyColors = () => createPattern({
  craft: 'graphghan', cols: 40, rows: 30, id: 'browser-chart', now: new Date(0),
  palette: Array.from({ length: colorCount }, (_, i) => ({ key: i + 1, name: `Shade ${i + 1}`, abbrev: '', rgb: { r: i % 256, g: 120 + (i >> 8) % 136, b: 255 - (i % 256) }, symbolId: '', order: i })),
});
const pattern = forMaterials ? materialsChart() : new URLSearchParams(location.search).has('colors') ? manyColors() : new URLSearchParams(location.search).has('garment') ? garmentPiece() : createPattern({
  craft: 'graphghan',
  cols: 40,
  rows: 30,
  palette: [
    { key: 1, name: 'Cream', abbrev: 'A', rgb: { r: 250, g: 245, b: 230 }, symbolId: '', order: 0 },
    { key: 2, name: 'Berry', abbrev: 'B', rgb: { r: 160, g: 30, b: 80 }, symbolId: '', order: 1 },
    { key: 3, name: 'Moss', abbrev: 'C', rgb: { r: 60, g: 120, b: 50 }, symbolId: '', order: 2 },
  ],
  id: 'browser-chart',
  now: new Date(0),
});
// With ?big the benchmarks' 2000 × 2000 chart of five layers, for profiling whole-chart edits.
const doc = new URLSearchParams(location.search).has('big') ? layeredCheckerboard() : new ChartDocument(pattern);
// A small yarn library of the test's own.
const yarnLibrary = buildYarnLibrary([
  { id: 'knotty-soft', brand: 'Knotty', line: 'Soft', weight: 4, yards: 200, grams: 100, shades: [
    ['Rose', '12', '#A02050', ''], ['Fern', '13', '#3C7832', ''], ['Milk', '14', '#FAF5E6', ''], ['Old Rose', '15', '#B06070', 'd'],
  ] },
  ...(forMaterials ? [{ id: 'knotty-blues', brand: 'Knotty', line: 'Blues', weight: 4, yards: 200, grams: 100, shades: [
    ['Sky', '21', '#1F3DC7', ''], ['Milk', '22', '#FAF5E6', ''],
  ] }] : []),
]);
const t = createLookup(mergeTables(editorStrings, shellStrings));
// Worked rows, kept in memory for the page's one chart.
const progress = new ProgressStore(null);
const toasts: string[] = [];
// The last toast's button (Undo and the like), pressed by the tests as a person would.
let lastToastAction: { run: () => void } | null = null;
const statuses: EditorStatus[] = [];
let controller: EditorController | null = null;
// The window's registry and dispatcher, as the shell has them: the editor's keys run through them.
const registry = new CommandRegistry();
new KeyboardDispatcher(
  { registry, platform: 'linux', mode: () => 'advanced', guardBrowserKeys: true, onAdvancedOnly: () => {}, activateMenuBar: () => {}, openMenuByMnemonic: () => false },
  window,
);

window.__editor = {
  cells: () => Array.from(doc.pattern.cells),
  controller: () => controller,
  labels: () => doc.history.entries.slice(0, doc.history.position).map((e) => e.label),
  zoomPercent: () => controller!.zoomPercent(),
  origin: () => controller!.renderer!.getViewport(),
  centreOf: (col: number, row: number) => {
    const r = controller!.renderer!.clientRectForCell(col, row);
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  },
  toasts,
  pressToastAction: () => lastToastAction?.run(),
  tool: () => controller!.store.get().tool,
  setTool: (id: string) => controller!.setTool(id as never),
  cursor: () => controller!.store.get().cursor,
  position: () => doc.history.position,
  run: (id: string) => registry.execute(id),
  lastStatus: () => statuses.at(-1) ?? null,
  selection: () => {
    const s = doc.selection;
    return s ? { col: s.col, row: s.row, cols: s.cols, rows: s.rows } : null;
  },
  floating: () => controller!.store.get().floating,
  size: () => ({ cols: doc.pattern.grid.cols, rows: doc.pattern.grid.rows }),
  corner: (col: number, row: number) => controller!.renderer!.clientRectForCell(col, row),
  spotlightColor: () => spotlightColor,
  palette: () => doc.pattern.palette.map((e) => ({ key: e.key, name: e.name, rgb: e.rgb, yarn: e.yarn ?? null })),
  piece: () => {
    const p = pieceOf(controller!);
    return p ? { name: p.name, angle: p.angle, turns: p.orientation.turns, flip: p.orientation.flip, cols: p.shaped.cols, rows: p.shaped.rows } : null;
  },
  /** The turn handle's centre and knob in client pixels. */
  turnCentre: () => {
    const h = controller!.turnHandle();
    const box = document.querySelector('.ql-editor__canvas')!.getBoundingClientRect();
    return h ? { x: box.left + h.centre.x, y: box.top + h.centre.y } : null;
  },
  announced: () => controller!.store.get().announce,
  layerNames: () => layerStackOf(doc.pattern)?.layers.map((l) => `${l.kind}:${l.name}`) ?? [],
  ui: (key: string) => (controller!.store.get() as unknown as Record<string, unknown>)[key],
  gradientLayers: () => (layerStackOf(doc.pattern)?.layers ?? []).flatMap((l) => (l.kind === 'stitch' && l.gradient ? [{ id: l.id, gradient: l.gradient }] : [])),
  extension: (key: string) => doc.pattern.extensions[key] ?? null,
  /** Sets (or, with undefined, removes) a record the chart keeps, as a chart read from a file would have it. */
  setExtension: (key: string, value: unknown) => {
    if (value === undefined) delete doc.pattern.extensions[key];
    else doc.pattern.extensions[key] = value;
  },
  progress: () => progress.get('/charts/browser.quillora'),
  notes: () => doc.pattern.meta.notes,
  instructions: () => ({ ...doc.pattern.instructions }),
};

// The editor can read rows aloud: a stand-in voice that says each sentence
// in 40 ms, a microphone the runner speaks into, and settings in memory.
const voicePage = {
  said: [] as string[],
  saved: [] as Record<string, unknown>[],
  sessions: [] as { onEvent: (e: unknown) => void; open: boolean }[],
  prefs: { voice: null as string | null, rate: 1, unit: 'row' as 'row' | 'color', colors: 'names' as 'names' | 'letters', listenSensitivity: 'strict' as 'strict' | 'relaxed', listenMode: 'open' as 'open' | 'hold', listenNoticeSeen: false },
};
let stopSpeaking: (() => void) | null = null;
const readAloud = {
      speech: {
        voices: async () => [{ id: 'native:a', name: 'Alba', lang: 'en-GB', source: 'native', isDefault: true }],
        speak: (text: string) =>
          new Promise<'done' | 'stopped'>((resolve) => {
            voicePage.said.push(text);
            const timer = setTimeout(() => resolve('done'), 40);
            stopSpeaking = () => {
              clearTimeout(timer);
              resolve('stopped');
            };
          }),
        stop: () => stopSpeaking?.(),
      },
      prefs: () => voicePage.prefs,
      onPrefs: (patch: Record<string, unknown>) => {
        voicePage.saved.push(patch);
        Object.assign(voicePage.prefs, patch);
      },
      os: 'linux',
      listen: {
        start: async (_lang: string, _commands: unknown, onEvent: (e: unknown) => void) => {
          const session = { onEvent, open: true };
          voicePage.sessions.push(session);
          return { stop: () => void (session.open = false) };
        },
        openSettings: () => {},
      },
      voice: { enabled: true, quietMinutes: 10 },
      onListening: () => {},
    };
Object.assign(window.__editor as object, {
  voice: () => ({ said: voicePage.said, saved: voicePage.saved, open: voicePage.sessions.filter((s) => s.open).length, sessions: voicePage.sessions.length }),
  setVoicePrefs: (patch: Record<string, unknown>) => Object.assign(voicePage.prefs, patch),
  hear: (id: string) => voicePage.sessions.filter((s) => s.open).at(-1)?.onEvent({ type: 'heard', id, phrase: id, confidence: 'high' }),
});

// Remote switches a runner turns on through the page's address (#gradients,colorways,effects).
const switches = new Set(location.hash.slice(1).split(','));
// With #fonts the text tool has lettering services of its own: shipped fonts and a small web fonts catalogue.
const fakeFonts = switches.has('fonts') ? fakeLettering() : null;
Object.assign(window.__editor as object, { fontLog: () => fakeFonts?.log ?? null });
// The host keeps the Highlight colour (across charts, in the real program's settings).
let spotlightColor: { r: number; g: number; b: number } | null = null;
// With #smartSelect the Select tool offers "A thing", over a stand-in model that picks same-coloured areas.
const smartModel = fakeModel();
Object.assign(window.__editor as object, {
  smartModel: () => ({ prepared: smartModel.prepared.length, masks: smartModel.masks.map((m) => m.points.length), released: smartModel.released }),
  selectionMask: () => {
    const s = doc.selection;
    return s ? Array.from(s.mask).join('') : null;
  },
});
function Host() {
  const [spot, setSpot] = useState(spotlightColor);
  return (
    <ChartEditor
      doc={doc}
      docId="browser-chart"
      readOnly={false}
      uiMode="advanced"
      settings={{ fingerInput: 'draw', wheel: 'scroll' }}
      t={t}
      active
      commands={registry}
      onStatus={(s) => { if (s) statuses.push(s); }}
      showToast={(toast) => {
        toasts.push(toast.message);
        lastToastAction = toast.action ?? null;
      }}
      yarnLibrary={yarnLibrary}
      gradientsEnabled={switches.has('gradients')}
      colorwaysEnabled={switches.has('colorways')}
      finishedRedesign={switches.has('finished')}
      objectEffectsEnabled={switches.has('effects')}
      lettering={fakeFonts?.services}
      smartSelect={switches.has('smartSelect') ? smartModel : undefined}
      progressStore={progress}
      readAloud={readAloud}
      progressSubject={{ key: '/charts/browser.quillora', name: 'browser' }}
      spotlightColor={{ value: spot, onChange: (v) => { spotlightColor = v; setSpot(v); } }}
      onController={(c) => {
        controller = c;
        if (c) requestAnimationFrame(() => requestAnimationFrame(() => { window.__renderReady = true; }));
      }}
    />
  );
}

createRoot(document.getElementById('root')!).render(<Host />);
