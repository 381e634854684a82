/**
 * The text tool's panel: the words (Enter starts a new line, Ctrl+Enter or
 * Esc places them), the font, the size by the font's own steps, what the
 * font left out, and "Done" or "Cancel" for the open draft.
 */
import { useEffect, useId, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import { applyOutlineControl, lineSpacingForLeading, MAX_WORDS_UNITS, naturalLeading, movePlainOutlineIntoEffects, outlineControl, stepSize, type OutlineCorners, type OutlinePosition } from '../../lettering';
import type { EditorController } from '../canvas/controller';
import { currentDraft, draftRevision, stitchFontById, subscribeDraft } from '../drafts';
import { editorFonts, fontName, fontsRevision, setFontListOpen, subscribeFonts } from '../font-choice';
import { fontNotes, italicOffered, setItalic, sizeAdvice, type TextNote } from '../text-advice';
import { FontBrowser } from './FontBrowser';
import { FontList } from './FontList';
import { useUiState } from '../react-bindings';
import { deleteChangingText, textSpecOf, updateTextSpec } from '../text-place';
import { cancelTextDraft, finishTextDraft } from '../tools/text';
import { ObjectEffectsBlock } from './ObjectEffectsBlock';
import { PaletteKeySelect, usePaletteInOrder } from './PaletteKeySelect';
import { PanelHead } from './ToolOptionsControls';
import './lettering-panels.css';

export function TextPanel({ ctl }: { ctl: EditorController }) {
  const tool = useUiState(ctl.store, (s) => s.tool);
  useUiState(ctl.store, (s) => s.textSpec);
  useSyncExternalStore((listener) => subscribeDraft(ctl, listener), () => draftRevision(ctl));
  const ids = { words: useId(), font: useId(), size: useId(), leading: useId(), outline: useId(), outlineColor: useId(), outlineWidth: useId(), position: useId(), corners: useId() };
  const words = useRef<HTMLTextAreaElement>(null);
  const draftOpen = tool === 'text' && currentDraft(ctl)?.spec.kind === 'text';
  // A new text draft takes the typing: the words go where the chart was clicked.
  // After the press is over, which gives the chart the focus as it ends.
  // The same after the draft is dragged by a press inside its box.
  const typingAsked = useUiState(ctl.store, (s) => s.textTyping);
  const listOpen = useUiState(ctl.store, (s) => s.fontPickerOpen);
  const browseOpen = useUiState(ctl.store, (s) => s.browseFontsOpen);
  const loadingFont = useUiState(ctl.store, (s) => s.fontLoading);
  const [italicFailure, setItalicFailure] = useState<string | null>(null);
  const [getFailure, setGetFailure] = useState<string | null>(null);
  useSyncExternalStore((listener) => subscribeFonts(ctl, listener), () => fontsRevision(ctl));
  // A press on the words on the chart puts the caret (or a word's selection) in the field.
  const caret = useUiState(ctl.store, (s) => s.textCaret);
  useEffect(() => {
    if (!caret) return undefined;
    const later = setTimeout(() => {
      words.current?.focus();
      words.current?.setSelectionRange(caret.start, caret.end);
      ctl.store.set({ textCaret: null });
    }, 0);
    return () => clearTimeout(later);
  }, [caret, ctl]);
  // The loader and the font files are there before the first draft asks for a face.
  useEffect(() => {
    if (tool === 'text') editorFonts(ctl);
  }, [tool, ctl]);
  useEffect(() => {
    if (!draftOpen) return undefined;
    if (typingAsked) ctl.store.set({ textTyping: false });
    const later = setTimeout(() => words.current?.focus(), 0);
    return () => clearTimeout(later);
  }, [draftOpen, typingAsked, ctl]);
  if (tool !== 'text') return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const spec = textSpecOf(ctl);
  const draft = currentDraft(ctl);
  const textDraft = draft?.spec.kind === 'text' ? draft : null;
  const stitch = stitchFontById(ctl, spec.alphabetId);
  const onWordsKey = (ev: KeyboardEvent<HTMLTextAreaElement>) => {
    const place = (ev.key === 'Enter' && (ev.ctrlKey || ev.metaKey)) || ev.key === 'Escape';
    if (!place) return;
    ev.preventDefault();
    ev.stopPropagation();
    finishTextDraft(ctl);
  };
  return (
    <section className="ql-opt" aria-label={t('editor.tool.text')} data-tool="text">
      <PanelHead title={t('editor.tool.text')} hint={textDraft ? undefined : t('text.hint.click')} />
      <div className="ql-opt__field">
        <label className="ql-opt__label" htmlFor={ids.words}>{t('text.panel.words')}</label>
        <textarea ref={words} id={ids.words} rows={3} value={spec.text} onChange={(e) => updateTextSpec(ctl, { text: e.target.value })} onKeyDown={onWordsKey} />
        {spec.text.length >= MAX_WORDS_UNITS && <p className="ql-caption" role="status">{t('text.words.limit', { max: MAX_WORDS_UNITS })}</p>}
      </div>
      <div className="ql-opt__field">
        <span className="ql-opt__label" id={ids.font}>{t('text.panel.font')}</span>
        <button
          type="button" aria-haspopup="dialog" aria-expanded={listOpen} aria-label={t('text.panel.fontButton', { name: fontName(ctl, spec.alphabetId) })}
          onClick={() => setFontListOpen(ctl, !listOpen)}
        >{fontName(ctl, spec.alphabetId)}</button>
        {loadingFont === spec.alphabetId && <p className="ql-caption" role="status">{t('text.font.getting', { name: fontName(ctl, spec.alphabetId) })}</p>}
        {listOpen && <FontList ctl={ctl} />}
        {browseOpen && <FontBrowser ctl={ctl} />}
      </div>
      <div className="ql-opt__field" role="group" aria-labelledby={ids.size}>
        <span className="ql-opt__label" id={ids.size}>{t('text.panel.size', { size: spec.sizeRows })}</span>
        <button type="button" onClick={() => updateTextSpec(ctl, { sizeRows: stepSize(spec.sizeRows, -1, stitch?.height ?? null) })}>{t('text.panel.smaller')}</button>
        <button type="button" onClick={() => updateTextSpec(ctl, { sizeRows: stepSize(spec.sizeRows, 1, stitch?.height ?? null) })}>{t('text.panel.bigger')}</button>
      </div>
      <Notes ctl={ctl} notes={sizeAdvice(ctl)} />
      <div className="ql-opt__field">
        <label><input type="checkbox" checked={spec.bold} onChange={(e) => updateTextSpec(ctl, { bold: e.target.checked })} /> {t('text.panel.bold')}</label>
        {italicOffered(ctl) && (
          <label><input type="checkbox" checked={spec.italic} onChange={(e) => {
            const on = e.target.checked;
            setItalicFailure(null);
            void setItalic(ctl, on).then(setItalicFailure);
          }} /> {t('text.panel.italic')}</label>
        )}
        {italicFailure && <p className="ql-caption" role="alert">{italicFailure}</p>}
      </div>
      <Notes ctl={ctl} notes={fontNotes(ctl, (name) => setGetFailure(t('fonts.browser.getFailed', { name })))} />
      {getFailure && <p className="ql-caption" role="alert">{getFailure}</p>}
      {stitch && (
        <div className="ql-opt__field">
          <label className="ql-opt__label" htmlFor={ids.leading}>{t('text.panel.leading')}</label>
          <input id={ids.leading} type="number" step={1} value={naturalLeading(stitch, spec.sizeRows) + spec.lineSpacing} onChange={(e) => {
            const n = Number(e.target.value);
            if (e.target.value !== '' && Number.isFinite(n)) updateTextSpec(ctl, { lineSpacing: lineSpacingForLeading(n, naturalLeading(stitch, spec.sizeRows)) });
          }} />
        </div>
      )}
      <OutlineControl ctl={ctl} ids={ids} />
      <ObjectEffectsBlock
        ctl={ctl}
        value={spec.effects}
        fillKey={spec.key || ctl.store.get().currentKey}
        onChange={(effects) => {
          const moved = movePlainOutlineIntoEffects({ outlineKey: spec.outlineKey, effects });
          updateTextSpec(ctl, { outlineKey: moved.outlineKey, effects: moved.effects });
        }}
      />
      {textDraft?.warning && <p className="ql-caption" role="status">{t(textDraft.warning.key, textDraft.warning.vars)}</p>}
      {textDraft && textDraft.missing.length > 0 && (
        <p className="ql-caption" role="status">{t('text.missing.stitch', { chars: textDraft.missing.join('') })}</p>
      )}
      {textDraft && (
        <div className="ql-draft-bar__buttons">
          <button type="button" onClick={() => finishTextDraft(ctl)}>{t('text.panel.done')}</button>
          <button type="button" onClick={() => cancelTextDraft(ctl)}>{t('objects.draft.cancel')}</button>
          {spec.layerId && <button type="button" onClick={() => void deleteChangingText(ctl)}>{t('text.panel.delete')}</button>}
        </div>
      )}
    </section>
  );
}

/** One outline control over the plain one-square ring and the styled outline of the effects. */
function OutlineControl({ ctl, ids }: { ctl: EditorController; ids: { outline: string; outlineColor: string; outlineWidth: string; position: string; corners: string } }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const spec = textSpecOf(ctl);
  const control = outlineControl(spec);
  const palette = usePaletteInOrder(ctl.doc.pattern);
  const set = (change: Parameters<typeof applyOutlineControl>[1]) => {
    const next = applyOutlineControl(spec, change, ctl.store.get().currentKey);
    updateTextSpec(ctl, { outlineKey: next.outlineKey, effects: next.effects });
  };
  return (
    <div className="ql-opt__field" role="group" aria-label={t('objects.effects.outline')}>
      <label>
        <input id={ids.outline} type="checkbox" checked={control.on} onChange={(e) => set({ on: e.target.checked })} /> {t('objects.effects.outline')}
      </label>
      {control.on && (
        <>
          <label className="ql-opt__label" htmlFor={ids.outlineColor}>{t('objects.effects.color')}</label>
          <PaletteKeySelect
            id={ids.outlineColor} label={t('objects.effects.color')} palette={palette} value={control.key ?? 0}
            placeholder={t('objects.needColor')} onChange={(key) => set({ on: true, key })}
          />
          <label className="ql-opt__label" htmlFor={ids.outlineWidth}>{t('objects.effects.thickness')}</label>
          <input id={ids.outlineWidth} type="number" min={1} max={5} step={1} value={control.width} onChange={(e) => {
            const n = Number(e.target.value);
            if (e.target.value !== '' && Number.isFinite(n)) set({ on: true, width: n });
          }} />
          <label className="ql-opt__label" htmlFor={ids.position}>{t('objects.effects.position')}</label>
          <select id={ids.position} value={control.position} onChange={(e) => set({ on: true, position: e.target.value as OutlinePosition })}>
            {(['outside', 'inside', 'center'] as const).map((p) => <option key={p} value={p}>{t(`objects.effects.position.${p}`)}</option>)}
          </select>
          <label className="ql-opt__label" htmlFor={ids.corners}>{t('objects.effects.corners')}</label>
          <select id={ids.corners} value={control.corners} onChange={(e) => set({ on: true, corners: e.target.value as OutlineCorners })}>
            {(['square', 'rounded'] as const).map((c) => <option key={c} value={c}>{t(`objects.effects.corners.${c}`)}</option>)}
          </select>
        </>
      )}
    </div>
  );
}

/** Notes under a field, each with its buttons. */
function Notes({ ctl, notes }: { ctl: EditorController; notes: readonly TextNote[] }) {
  if (notes.length === 0) return null;
  return (
    <div className="ql-opt__field">
      {notes.map((n) => (
        <div key={n.key}>
          <p className="ql-caption">{ctl.t(n.key, n.vars)}</p>
          {n.actions?.map((a) => <button key={a.label} type="button" onClick={() => void a.run()}>{a.label}</button>)}
        </div>
      ))}
    </div>
  );
}
