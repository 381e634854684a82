/**
 * The tool rail beside the chart (a toolbar under it in the compact layout):
 * each button runs its command, shows it pressed while its tool is current,
 * and explains itself in a tool tip after a moment's hover or on focus.
 */
import {
  Ban, Blend, Ellipsis, Eraser, Frame, PaintBucket, Pencil, Pipette, Redo2, Shapes, Spline, SquareDashed, Sticker, Triangle, Type, Undo2,
  type LucideIcon,
} from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { formatShortcut, isCommandEnabled, shortcutFor, type CommandRecord, type PlatformWord } from '../../commands';
import { stripMnemonic } from '../../strings';
import type { EditorController } from '../canvas/controller';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { RAIL_HINTS, railEntries, railFocusStep, type RailEntry } from './tool-rail';

export const TOOLTIP_DELAY_MS = 500;

/** The picture of each rail button, by the command it runs. */
export const RAIL_ICONS: Readonly<Record<string, LucideIcon>> = {
  'tool.draw': Pencil,
  'tool.fill': PaintBucket,
  'tool.erase': Eraser,
  'tool.noStitch': Ban,
  'tool.select': SquareDashed,
  'tool.shapes': Shapes,
  'tool.gradient': Blend,
  'tool.fractional': Triangle,
  'tool.backstitch': Spline,
  'tool.text': Type,
  'tool.border': Frame,
  'tool.pick': Pipette,
  'edit.clipArt': Sticker,
  'edit.undo': Undo2,
  'edit.redo': Redo2,
};

export interface ToolRailProps {
  ctl: EditorController;
  /** The command in force for an id (the registry's while the editor is active, else the editor's own). */
  commandOf: (id: string) => CommandRecord | undefined;
  run: (id: string) => void;
  compact: boolean;
  platform: PlatformWord;
}

interface Shown {
  entry: RailEntry;
  record: CommandRecord;
}

function platformWord(value: string | undefined): PlatformWord {
  return value === 'macos' || value === 'windows' ? value : 'linux';
}
export { platformWord };

export function ToolRail({ ctl, commandOf, run, compact, platform }: ToolRailProps) {
  const tool = useUiState(ctl.store, (s) => s.tool);
  useUiState(ctl.store, (s) => s.brushSize);
  useDocumentRevision(ctl.doc);
  const [tip, setTip] = useState<string | null>(null);
  const [moreOpen, setMoreOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const buttonsRef = useRef<HTMLDivElement | null>(null);
  useEffect(() => () => { if (timer.current) clearTimeout(timer.current); }, []);

  const craft = ctl.doc.pattern.craft;
  const cellsPlural = ctl.t(`noun.cellsPlural.${craft}`);
  const cell = ctl.t(`noun.cell.${craft}`);
  const shown: Shown[] = railEntries({ advanced: ctl.advanced, craft, gradients: !!ctl.props.gradientsEnabled }).flatMap((entry) => {
    const record = commandOf(entry.command);
    return record ? [{ entry, record }] : [];
  });
  const inRail = compact ? shown.filter((s) => !s.entry.more) : shown;
  const inMore = compact ? shown.filter((s) => s.entry.more) : [];
  const moreMarked = inMore.some((s) => s.entry.tool === tool);

  const nameOf = ({ entry, record }: Shown) => (entry.tool ? ctl.t(`editor.tool.${entry.tool}`) : stripMnemonic(ctl.t(record.labelKey)).text);
  const tipOf = (s: Shown) => {
    const hintKey = RAIL_HINTS[s.entry.command];
    const hint = hintKey ? ctl.t(craft === 'crossStitch' && s.entry.tool === 'erase' ? 'rail.hint.eraseCrossStitch' : hintKey, { cellsPlural, cell }) : '';
    const shortcut = shortcutFor(s.record, platform);
    return [nameOf(s), hint, shortcut ? formatShortcut(shortcut, platform) : ''].filter(Boolean).join(' · ');
  };
  const showTipLater = (text: string) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setTip(text), TOOLTIP_DELAY_MS);
  };
  const hideTip = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    setTip(null);
  };

  const onKeyDown = (ev: KeyboardEvent<HTMLDivElement>) => {
    const buttons = [...(buttonsRef.current?.querySelectorAll<HTMLButtonElement>(':scope > button:not([disabled])') ?? [])];
    const next = railFocusStep(ev.key, buttons.indexOf(document.activeElement as HTMLButtonElement), buttons.length, !compact);
    if (next === null) return;
    ev.preventDefault();
    ev.stopPropagation();
    buttons[next]?.focus();
  };

  const button = (s: Shown, inMenu = false) => {
    const enabled = isCommandEnabled(s.record);
    const pressed = s.entry.tool !== undefined ? s.entry.tool === tool : undefined;
    const text = tipOf(s);
    const Icon = RAIL_ICONS[s.entry.command];
    return (
      <button
        key={s.entry.command}
        type="button"
        role={inMenu ? 'menuitemradio' : undefined}
        aria-checked={inMenu ? pressed : undefined}
        className={`ql-rail__button${s.entry.divider ? ' ql-rail__button--after-divider' : ''}${s.entry.labelled && !inMenu ? ' ql-rail__button--labelled' : ''}`}
        aria-pressed={inMenu ? undefined : pressed}
        aria-label={nameOf(s)}
        aria-description={text}
        data-command={s.entry.command}
        disabled={!enabled}
        onClick={() => { hideTip(); setMoreOpen(false); run(s.entry.command); }}
        onMouseEnter={() => showTipLater(text)}
        onMouseLeave={hideTip}
        onFocus={() => setTip(text)}
        onBlur={hideTip}
      >
        {Icon && <Icon size={18} aria-hidden="true" className="ql-rail__icon" />}
        {(s.entry.labelled || inMenu) && <span className="ql-rail__label">{nameOf(s)}</span>}
      </button>
    );
  };

  return (
    <div
      className={`ql-rail ql-rail--${compact ? 'horizontal' : 'vertical'}`}
      role="toolbar"
      aria-label={ctl.t('rail.label')}
      aria-orientation={compact ? 'horizontal' : 'vertical'}
      onKeyDown={onKeyDown}
    >
      {/* The buttons scroll on their own in a window too small for them, so the tip and the More menu beside them are not clipped. */}
      <div ref={buttonsRef} className="ql-rail__buttons">
        {inRail.map((s) => button(s))}
        {inMore.length > 0 && (
          <button
            type="button"
            className={`ql-rail__button${moreMarked ? ' ql-rail__button--marked' : ''}`}
            aria-haspopup="menu"
            aria-expanded={moreOpen}
            aria-pressed={moreMarked}
            aria-label={ctl.t('rail.more')}
            title={ctl.t('rail.more')}
            onClick={() => setMoreOpen((open) => !open)}
          >
            <Ellipsis size={18} aria-hidden="true" className="ql-rail__icon" />
          </button>
        )}
      </div>
      {moreOpen && (
        <div className="ql-rail__more" role="menu" aria-label={ctl.t('rail.more')}>
          {inMore.map((s) => button(s, true))}
        </div>
      )}
      {tip && <div className="ql-rail__tip" role="tooltip">{tip}</div>}
    </div>
  );
}
