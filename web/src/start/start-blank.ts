// "Start blank": what the form's choices become — the tile memory written
// back, the chart's name and the blank chart itself.
import type { Pattern, RowStitch } from '../core';
import type { Settings, TileMemory } from '../settings';
import type { Lookup } from '../strings';
import { loadBlankChart } from './blank-chart-later';
import { gaugeFor, kindOf, PRESETS, readSizeField, resultSize, type NewChartState } from './new-chart';

export const craftShortKey = (craft: string): string => `craft.${craft}.short`;

/** The tile memory of a form submitted with a preset or custom size. */
export function formMemory(state: NewChartState): TileMemory {
  const memory: TileMemory = { stitch: state.kindId, sizeId: state.size, yarnWeight: state.weight };
  if (state.size === 'custom') {
    const width = readSizeField(state.customWidth, state.customMode);
    const height = readSizeField(state.customHeight, state.customMode);
    if ('value' in width && 'value' in height) memory.custom = { width: width.value, height: height.value, by: state.customMode };
  }
  return memory;
}

/** The base name of the new chart. */
export function blankName(state: NewChartState, t: Lookup): string {
  if (state.project === 'blank') return t('newChart.blankName');
  const preset = PRESETS[state.project].find((p) => p.id === state.size);
  if (preset) return t(`newPattern.size.${preset.id}`);
  if (state.project === 'crossStitch') return t('start.card.crossStitch.title');
  return t(craftShortKey(kindOf(state).craft));
}

export interface BlankStart {
  pattern: Pattern;
  name: string;
  memory: TileMemory;
}

/** The chart the form asks for, or null while its size is not valid. Raises the core's errors. */
export async function blankStart(state: NewChartState, settings: Settings, t: Lookup, rowStitch?: RowStitch): Promise<BlankStart | null> {
  const size = resultSize(state, settings.editor.units);
  if (!size.ok) return null;
  const blankChart = await loadBlankChart();
  const k = kindOf(state);
  const name = blankName(state, t);
  const pattern = blankChart(
    {
      craft: k.craft,
      cols: size.cols,
      rows: size.rows,
      gauge: gaugeFor(k.craft, state.weight, rowStitch),
      title: name,
      units: settings.editor.units,
      terms: settings.editor.terms,
      ...(k.count !== undefined ? { fabricCount: k.count } : {}),
      ...(rowStitch ? { rowStitch } : {}),
      knitWorking: state.knitWorking,
    },
    t,
  );
  return { pattern, name, memory: formMemory(state) };
}

/** The settings after a blank start: the tile memory and the last craft. */
export function settingsAfterStart(settings: Settings, tileId: string, memory: TileMemory, craft: Pattern['craft']): Settings {
  const tiles: Record<string, TileMemory> = Object.assign(Object.create(null) as Record<string, TileMemory>, settings.tiles);
  tiles[tileId] = memory;
  return { ...settings, lastCraft: craft, tiles };
}
