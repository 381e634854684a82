import type { Pattern } from '../../../src/core';

/** A small chart the way the chart core makes one, with a few coloured squares. */
export function makeChart(cols = 12, rows = 3, updatedAt = '2024-05-06T07:08:09.000Z'): Pattern {
  const cells = new Uint16Array(cols * rows);
  for (let i = 0; i < cells.length; i++) cells[i] = i % 5 === 0 ? 2 : i % 7 === 0 ? 1 : 0;
  return {
    formatVersion: 1,
    id: '4f0c9a52-3b1e-4c1a-9d7e-0a6b2f1c3d4e',
    meta: {
      title: 'Sampler',
      designer: 'Ada',
      copyright: '',
      notes: 'Work loosely.',
      createdAt: '2024-05-01T00:00:00.000Z',
      updatedAt,
    },
    craft: 'c2c',
    grid: { cols, rows, cellAspect: 1 },
    gauge: { stitchesPer4in: 16, rowsPer4in: 16, cellStitches: 1, cellRows: 1 },
    palette: [
      { key: 1, name: 'White', abbrev: 'A', rgb: { r: 255, g: 255, b: 255 }, symbolId: '', order: 0 },
      { key: 2, name: 'Red', abbrev: 'B', rgb: { r: 200, g: 20, b: 30 }, symbolId: 'dot', order: 1, nameAuto: true },
    ],
    cells,
    instructions: {
      startCorner: 'bottomRight',
      leftHanded: false,
      rowOrder: 'alternating',
      rowNumbering: 'bottomUp',
      colorNaming: 'letters',
      terms: 'US',
      c2cTile: 'dc',
    },
    units: 'imperial',
    extensions: { 'quillora.cost': { version: 1, hours: 3 } },
  };
}
