// The web interface's import rules, checked by dependency-cruiser in
// `make test` (tests/layers/web-structure): no import cycle, layers that
// only point down, and editor tools that join through their registry. Every folder of src/ has its place in LAYERS, lowest first;
// a folder may import its own layer and the layers below it, never above.
// docs/structure.md says what each folder is.
const fs = require('node:fs');
const path = require('node:path');

const LAYERS = [
  // The chart core: pure, no DOM, nothing from outside itself.
  { name: 'core', folders: ['core'] },
  // What the areas build on: the file format, drawing, the native side's
  // services and the channel under them, words, the log, storage, settings
  // of the server, the theme, the brand marks, help links, snapshot stores, the built-in motif library.
  {
    name: 'base',
    folders: ['format', 'render', 'services', 'remote-config', 'bridge', 'storage', 'strings', 'log', 'theme', 'brand', 'help', 'state', 'imports', 'motifs'],
  },
  // The program's areas: open charts, garments, instructions, the chart
  // reader, fonts, yarn, the store, crash recovery, settings, the command
  // table and the overlay layer.
  {
    name: 'areas',
    folders: [
      'documents', 'garment', 'instructions', 'photo', 'chart-reader', 'fonts', 'yarn', 'store', 'recovery', 'settings', 'commands', 'overlays', 'voice',
      'print',
      'chart-tools',
      // Stitch fonts, effects, borders, motifs and the stamp builder, without a screen.
      'lettering',
      // Progress tracking: the worked-rows record, its store and tracker.
      'progress',
      'clip-art',
      // Smart selection: the picture it looks at and its masks read back as squares.
      'smart-select',
      // The vision worker: skein colour and gauge from photos.
      'vision',
      // The PDF layer: opening documents within limits, drawing and listing pages.
      'pdf',
      // Sharing a chart: its snapshot, the sharing service's client, the share records and the QR code.
      'share',
      // Time-lapse videos: the journal and its recorder, planning, frames, encoding and the MP4 writer.
      'timelapse',
    ],
  },
  // The screens and their parts: the editor, the start screen, menus, tabs
  // and the dialogs, with the core record (the window's services, stores and
  // areas the app builds at boot) and its context they read.
  {
    name: 'views',
    folders: [
      'editor', 'start', 'menus', 'tabs', 'status-bar', 'palette', 'recovery-ui', 'report', 'settings-dialog', 'splash', 'core-record',
      // Reading rows aloud in the row views: the reading bar, its panel and the microphone button.
      'voice-ui',
      // The photo and portrait screens of the start tab.
      'photo-screens',
      // Bringing in a printed chart: the flow, its steps, joining pages, the key and check, and the PDF reader tab.
      'chart-photo',
      // The sharing dialogs, the phone button's dialog and the tester-notes view.
      'share-ui',
      // The pattern maker's wizard on the start tab: its state, steps, pictures and making the garment.
      'pattern-maker',
    ],
  },
  // One chart's screen: the editor with its bars and panels around it.
  { name: 'chart-view', folders: ['chart-view'] },
  // The program's assembly: boot, the core record and the root view.
  { name: 'app', folders: ['app'] },
  // The page's entry.
  { name: 'main', folders: ['main.tsx'] },
];

const placed = LAYERS.flatMap((layer) => layer.folders);
const unplaced = fs.readdirSync(path.join(__dirname, 'src')).filter((entry) => !placed.includes(entry));
if (unplaced.length > 0) {
  throw new Error(`web/src entries without a layer in .dependency-cruiser.cjs: ${unplaced.join(', ')}`);
}

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const under = (folders) => `^src/(${folders.map(escape).join('|')})(/|$)`;

const upward = LAYERS.slice(1, -1).map((layer, i) => ({
  name: `${layer.name}-imports-no-higher-layer`,
  comment: `${layer.folders.join(', ')} may import ${LAYERS.slice(0, i + 2).map((l) => l.name).join(', ')} only.`,
  severity: 'error',
  from: { path: under(layer.folders) },
  to: { path: under(LAYERS.slice(i + 2).flatMap((l) => l.folders)) },
}));

module.exports = {
  forbidden: [
    {
      name: 'core-imports-only-core',
      comment: 'The chart core is pure: it imports nothing outside src/core, no package and no other folder.',
      severity: 'error',
      from: { path: '^src/core/' },
      to: { pathNot: '^src/core/' },
    },
    ...upward,
    {
      name: 'tools-see-only-the-tool-host',
      comment: "An editor tool works through the narrow host beside the registry, never the controller's class.",
      severity: 'error',
      from: { path: '^src/editor/tools/' },
      to: { path: '^src/editor/canvas/controller' },
    },
    {
      name: 'controller-reaches-tools-through-the-registry',
      comment: 'The controller knows tools only through the registry; it names no tool module.',
      severity: 'error',
      from: { path: '^src/editor/canvas/controller' },
      to: { path: '^src/editor/tools/', pathNot: '^src/editor/tools/(registry|tool-host)\\.ts$' },
    },
    {
      name: 'no-cycle',
      comment: 'No import cycle: split the shared piece out so one side owns it.',
      severity: 'error',
      from: {},
      to: { circular: true },
    },
  ],
  options: {
    tsConfig: { fileName: 'tsconfig.json' },
    doNotFollow: { path: 'node_modules' },
    exclude: { path: 'node_modules' },
  },
};
