// Writes the benchmarks' big chart as a chart file (node, after bundling by
// bench/scripts/real-window), so the memory readings open it as a user opens a
// saved chart: through the file, with the flattened squares matching the layers,
// as this program saves them. A second path, when given, gets its palette as JSON.
import { writeFileSync } from 'node:fs';
import { readLayerStack } from '../../src/core';
import { writeChartArchive } from '../../src/format/chart-archive';
import { bigChart } from '../big-chart';

const pattern = bigChart();
// Opening folds the squares that differ from the layers into a layer of their own; a saved chart has none.
const { stack } = readLayerStack(pattern.extensions['quillora.layers'], pattern.grid.cols, pattern.grid.rows);
if (!stack) throw new Error('the big chart has no layers');
pattern.cells = stack.composite();
pattern.extensions['quillora.layers'] = stack.encodeRecord();
writeFileSync(process.argv[2]!, writeChartArchive(pattern));
// Its 200 colours alone, for `real-window memory-parts` (a small chart in the same colours).
if (process.argv[3]) writeFileSync(process.argv[3], JSON.stringify(pattern.palette));
