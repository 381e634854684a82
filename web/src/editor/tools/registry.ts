/**
 * The editor's tools, each registered once as a unit: the rail's tools it
 * serves, its start for a press on the chart, its action on one square and
 * the steps it adds to the editor. The controller plugs every unit into
 * itself through this registry and asks it for a tool by id; it never names
 * a tool's module. The tools' commands are the command list's tool groups
 * (commands/tool-commands.ts).
 */
import type { Contact, PointerSession, SquareHit } from '../canvas/session';
import type { ToolId } from '../ui-store';
import { fillTool } from './fill';
import { gradientTool } from './gradient';
import { pieceOf } from './floats';
import { noStitchTool } from './no-stitch';
import { outlineTool } from './outline';
import { closeLinesTool } from './close-lines';
import { tidyTool } from './tidy-review';
import { regionShadingTool } from './region-shading';
import { pickTool } from './pick';
import { piecesTool } from './pieces';
import { selectTool } from './selection';
import { shapesTool } from './shapes';
import { backstitchTool, fractionalTool } from './stitches';
import { borderTool } from './border';
import { textTool } from './text';
import { strokeTool } from './stroke';
import type { SquareAction, ToolBinding, ToolHost, ToolUnit } from './tool-host';

/** In the order they join an editor (the order their steps run in). */
export const EDITOR_TOOLS: readonly ToolUnit[] = [
  piecesTool, selectTool, shapesTool, outlineTool, fractionalTool, backstitchTool, noStitchTool, strokeTool, fillTool, pickTool, gradientTool,
  closeLinesTool, tidyTool, regionShadingTool,
  borderTool,
  // After the border tool: its Esc and presses come first for a text draft.
  textTool,
];

/** The tools plugged into one editor. */
export class ToolRegistry {
  private readonly bindings = new Map<ToolId, ToolBinding>();

  constructor(private readonly host: ToolHost, units: readonly ToolUnit[] = EDITOR_TOOLS) {
    for (const unit of units) {
      const binding = unit.install(host);
      for (const id of unit.ids) this.bindings.set(id, binding);
    }
  }

  /** A pointer session for a press with that tool; null when the tool starts none. */
  start(tool: ToolId, contact: Contact, hit: SquareHit): PointerSession | null {
    return this.bindings.get(tool)?.start?.(tool, contact, hit) ?? null;
  }

  /** Whether the tool acts on a single square (Enter at the keyboard cursor). */
  actsAt(tool: ToolId): boolean {
    return this.bindings.get(tool)?.at !== undefined;
  }

  /** The tool acting on one square; answers whether the chart changed where the tool says so. */
  at(tool: ToolId, col: number, row: number, how: SquareAction): boolean {
    return this.bindings.get(tool)?.at?.(tool, col, row, how) === true;
  }

  /** The pasted piece floating over the chart, if any: its corners in squares and its angle. */
  piece(): { outline(): [number, number][]; readonly angle: number } | null {
    return pieceOf(this.host);
  }
}
