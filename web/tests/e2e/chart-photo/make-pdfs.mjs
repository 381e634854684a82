// Writes the PDFs of the real-window check: a two-page chart and a pattern.
import { writeFileSync } from 'node:fs';
import { PDFDocument } from 'pdf-lib';
import { twoPageChart } from '../../browser/chart-photo.mjs';

const [chartPath, patternPath] = process.argv.slice(2);
writeFileSync(chartPath, (await twoPageChart()).bytes);
const pattern = await PDFDocument.create();
for (let i = 0; i < 3; i++) pattern.addPage([300, 400]).drawText(`Row ${i + 1}`, { x: 40, y: 300, size: 24 });
writeFileSync(patternPath, await pattern.save());
