// Starting a blank chart from a size template: exactly the size's squares,
// the row stitch's gauge, a title naming size and stitch, and the recipe
// kept in the chart so the size can be read back.
import type { Extensions, Pattern } from '../../core';
import { defaultGauge } from '../../core/crafts';
import type { ChartRequest } from '../../documents';
import type { Settings, SettingsStore, TileMemory } from '../../settings';
import type { Lookup } from '../../strings';
import { loadBlankChart } from '../blank-chart-later';
import { isSizeTemplate, type SizeStitch, type SizeTemplate } from './definition';
import { sizeLabel, stitchShort, templateTileId } from './display';

export const PLAIN_ROWS_KEY = 'quillora.editor.plainRows';
export const SIZE_RECIPE_KEY = 'quillora.blankSizeRecipe';

export interface TemplateStartDeps {
  t: Lookup;
  settings: Pick<SettingsStore, 'get' | 'update'>;
  documents: {
    createChart(request: ChartRequest, replaceTabId?: string): Promise<string | null>;
    getSnapshot(): { tabs: readonly { id: string; kind: string }[]; activeId: string | null };
  };
  now?: () => number;
}

export interface TemplateStartOptions {
  craft?: 'graphghan' | 'tapestry';
  tabId?: string;
}

/** The chart a template size makes; raises an error naming what is wrong. */
export async function templateChart(
  template: SizeTemplate,
  sizeId: string,
  stitch: SizeStitch,
  settings: Settings,
  t: Lookup,
  craft: 'graphghan' | 'tapestry' = 'graphghan',
  title?: string,
): Promise<Pattern> {
  if (!isSizeTemplate(template)) throw new Error(`${String((template as { id?: unknown }).id)} is not a size template`);
  if (!template.stitches.includes(stitch)) throw new Error(`${template.id} is not offered in ${stitch}`);
  const size = template.sizes.find((s) => s.id === sizeId);
  if (!size) throw new Error(`${template.id} has no size ${sizeId}`);
  const { terms, units } = settings.editor;
  const named = title ?? t('store.new.sizeName', { size: sizeLabel(size), cols: size.cols, rows: size.rows, stitch: stitchShort(stitch, terms) });
  const blankChart = await loadBlankChart();
  const pattern = blankChart({ craft, cols: size.cols, rows: size.rows, gauge: defaultGauge(craft, stitch), title: named, units, terms, rowStitch: stitch }, t);
  pattern.extensions[PLAIN_ROWS_KEY] = true;
  pattern.extensions[SIZE_RECIPE_KEY] = { version: 1, definition: structuredClone(template), sizeId };
  return pattern;
}

/** Creates the chart in the given tab or the active start tab; answers its tab id, or null. */
export async function startFromTemplate(
  deps: TemplateStartDeps,
  template: SizeTemplate,
  sizeId: string,
  stitch: SizeStitch,
  options: TemplateStartOptions = {},
): Promise<string | null> {
  const craft = options.craft ?? 'graphghan';
  const pattern = await templateChart(template, sizeId, stitch, deps.settings.get(), deps.t, craft);
  const snapshot = deps.documents.getSnapshot();
  const active = snapshot.tabs.find((x) => x.id === snapshot.activeId);
  const tabId = options.tabId ?? (active?.kind === 'start' ? active.id : undefined);
  const id = await deps.documents.createChart({ pattern, baseName: pattern.meta.title, numbered: false }, tabId);
  if (id === null) return null;
  const memory: TileMemory = { sizeId, stitch, usedAt: (deps.now ?? Date.now)() };
  deps.settings.update((s) => {
    const tiles: Record<string, TileMemory> = Object.assign(Object.create(null) as Record<string, TileMemory>, s.tiles);
    tiles[templateTileId(template.id)] = memory;
    return { ...s, lastCraft: craft, tiles };
  });
  return id;
}

/** The size recipe kept in a chart, when it still holds together. */
export function readSizeRecipe(extensions: Extensions | undefined): { definition: SizeTemplate; sizeId: string } | null {
  const rec = extensions?.[SIZE_RECIPE_KEY] as Record<string, unknown> | undefined;
  if (typeof rec !== 'object' || rec === null || rec.version !== 1 || typeof rec.sizeId !== 'string') return null;
  const { definition, sizeId } = rec;
  if (!isSizeTemplate(definition) || !definition.sizes.some((s) => s.id === sizeId)) return null;
  return { definition, sizeId };
}
