// Writes garment charts inside a module worker, as the print preparation does.
import { generateInstructions, graphNotes, instructionsText, type ChartInput } from '../../../src/instructions';
import { writtenAnswer } from './wording';

self.onmessage = (event: MessageEvent<{ id: number; chart: ChartInput }>) => {
  const { id, chart } = event.data;
  self.postMessage({ id, answer: writtenAnswer(chart, generateInstructions, instructionsText, graphNotes) });
};
