// Plans a chart inside a module worker, as the print preparation does.
import { generateInstructions, instructionsText, instructionsMarkdown, type ChartInput } from '../../../src/instructions';

self.onmessage = (event: MessageEvent<{ id: number; chart: ChartInput }>) => {
  const { id, chart } = event.data;
  try {
    const plan = generateInstructions(chart);
    self.postMessage({ id, plan, text: instructionsText(plan, undefined, { includeMakingEssentials: true }), markdown: instructionsMarkdown(plan) });
  } catch (e) {
    self.postMessage({ id, error: e instanceof Error ? `${e.name}: ${e.message}` : String(e) });
  }
};
