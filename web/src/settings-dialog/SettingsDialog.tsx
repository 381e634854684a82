// The settings dialog: four sections in a vertical tab list. Every control
// writes the settings store at once; "Done" only closes.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import type { Core } from '../core-record/core';
import { useCore, useStore } from '../core-record/core-context';
import { setMode } from '../commands';
import { DialogFrame, type DialogViewProps } from '../overlays';
import type { Settings } from '../settings';
import { BUILT_IN_THEMES, contrastReport, resolveTheme } from '../theme';
import { rovingIndex } from '../tabs/save-indicator';
import { LogoRow } from './LogoRow';
import { Choice, LimitedText, Row, Switch } from './controls';
import './settings-dialog.css';

export const SECTIONS = ['appearance', 'editing', 'brand', 'files'] as const;
export type Section = (typeof SECTIONS)[number];

export const BRAND_FIELD_MAX = 80;
export const BRAND_TERMS_MAX = 4000;
export const BRAND_TERMS_COUNT_FROM = 3600;

const LIGHT_THEMES = ['linen', 'paper', 'sage', 'blush'] as const;
const DARK_THEMES = ['charcoal', 'midnight'] as const;
const SCALES = [1, 1.25, 1.5, 1.75, 2] as const;

type Update = (change: (s: Settings) => Settings) => void;

function ThemeCards({ core, label, ids, value, onChange }: { core: Core; label: string; ids: readonly string[]; value: string; onChange: (id: string) => void }) {
  return (
    <Choice
      label={label}
      value={value}
      className="ql-theme-cards"
      onChange={onChange}
      options={ids.map((id) => {
        const tokens = BUILT_IN_THEMES[id]?.tokens;
        const name = core.t(`theme.${id}`);
        return {
          value: id,
          text: name,
          label: (
            <span className="ql-theme-card">
              <span className="ql-theme-card__preview" aria-hidden="true" style={{ background: tokens?.panel, borderBottomColor: tokens?.accent }}>
                <span style={{ background: tokens?.chartBackdrop }} />
              </span>
              <span>{name}</span>
            </span>
          ),
        };
      })}
    />
  );
}

function Appearance({ core, s, update }: { core: Core; s: Settings; update: Update }) {
  const t = core.t;
  const a = s.appearance;
  const set = <K extends keyof Settings['appearance']>(key: K, value: Settings['appearance'][K]) =>
    update((cur) => ({ ...cur, appearance: { ...cur.appearance, [key]: value } }));
  const dark = useMemo(() => window.matchMedia?.('(prefers-color-scheme: dark)').matches ?? false, []);
  const report = contrastReport(resolveTheme(a, dark).theme);
  const contrast =
    report.message.kind === 'ok' ? (
      <span className="ql-settings__contrast" data-ok="">✓ {t('settings.contrast.ok', { ratio: report.message.ratio.toFixed(1) })}</span>
    ) : (
      <span className="ql-settings__contrast">⚠ {t(`settings.contrast.${report.message.kind}`)}</span>
    );
  return (
    <>
      <Choice
        label={t('settings.lightDark')}
        value={a.follow}
        onChange={(v) => set('follow', v)}
        options={[
          { value: 'system', label: t('settings.lightDark.system') },
          { value: 'light', label: t('settings.lightDark.light') },
          { value: 'dark', label: t('settings.lightDark.dark') },
        ]}
      />
      <ThemeCards core={core} label={t('settings.lightTheme')} ids={LIGHT_THEMES} value={a.lightTheme} onChange={(v) => set('lightTheme', v)} />
      <ThemeCards core={core} label={t('settings.darkTheme')} ids={DARK_THEMES} value={a.darkTheme} onChange={(v) => set('darkTheme', v)} />
      <Switch label={t('settings.highContrast')} checked={a.highContrast} onChange={(v) => set('highContrast', v)} after={contrast} />
      <Choice
        label={t('settings.uiScale')}
        value={a.uiScale}
        onChange={(v) => set('uiScale', v)}
        options={SCALES.map((v) => ({ value: v, label: t('zoom.percent', { percent: Math.round(v * 100) }) }))}
      />
      <Choice
        label={t('settings.touch')}
        value={a.density}
        onChange={(v) => set('density', v)}
        options={(['auto', 'on', 'off'] as const).map((v) => ({ value: v, label: t(`settings.touch.${v}`) }))}
      />
      <Switch label={t('settings.largePointer')} checked={a.largePointer} onChange={(v) => set('largePointer', v)} />
      <Switch label={t('settings.reduceMotion')} checked={a.reduceMotion} onChange={(v) => set('reduceMotion', v)} />
      <Switch label={t('settings.showSplash')} checked={a.showSplash} onChange={(v) => set('showSplash', v)} />
    </>
  );
}

function Editing({ core, s, update }: { core: Core; s: Settings; update: Update }) {
  const t = core.t;
  const e = s.editor;
  const set = <K extends keyof Settings['editor']>(key: K, value: Settings['editor'][K]) =>
    update((cur) => ({ ...cur, editor: { ...cur.editor, [key]: value } }));
  return (
    <>
      <Switch label={t('settings.showZoomSlider')} checked={e.showZoomSlider} onChange={(v) => set('showZoomSlider', v)} />
      <Choice
        label={t('settings.colorValues')}
        value={s.colorValueFormat}
        onChange={(v) => update((cur) => ({ ...cur, colorValueFormat: v }))}
        options={[{ value: 'hex', label: t('settings.colorValues.hex') }, { value: 'rgb', label: t('settings.colorValues.rgb') }]}
      />
      <Choice
        label={t('settings.defaultMode')}
        value={s.mode.value}
        onChange={(v) => setMode({ settings: core.settings, registry: core.registry }, v)}
        options={[{ value: 'simple', label: t('mode.simple') }, { value: 'advanced', label: t('mode.advanced') }]}
      />
      <Choice
        label={t('settings.handedness')}
        value={e.handedness}
        onChange={(v) => set('handedness', v)}
        options={[{ value: 'right', label: t('settings.handedness.right') }, { value: 'left', label: t('settings.handedness.left') }]}
      />
      <Choice
        label={t('settings.wheel')}
        value={e.wheel}
        onChange={(v) => set('wheel', v)}
        options={[{ value: 'scroll', label: t('settings.wheel.scroll') }, { value: 'zoom', label: t('settings.wheel.zoom') }]}
      />
      <Choice
        label={t('settings.finger')}
        value={e.fingerInput}
        className="ql-segmented--list"
        onChange={(v) => set('fingerInput', v)}
        options={(['auto', 'draw', 'navigate'] as const).map((v) => ({ value: v, label: t(`settings.finger.${v}`) }))}
      />
      <Choice
        label={t('settings.units')}
        value={e.units}
        onChange={(v) => set('units', v)}
        options={[{ value: 'imperial', label: t('settings.units.imperial') }, { value: 'metric', label: t('settings.units.metric') }]}
      />
      <Choice
        label={t('settings.terms')}
        value={e.terms}
        onChange={(v) => set('terms', v)}
        options={[{ value: 'US', label: 'US' }, { value: 'UK', label: 'UK' }]}
      />
      <div className="ql-settings__row">
        <span className="ql-settings__label">{t('settings.selectionMenu')}</span>
        <div className="ql-settings__control">
          <button type="button" className="ql-button" onClick={() => core.overlays.openDialog({ kind: 'selectionMenu' })}>
            {t('settings.selectionMenu.customize')}
          </button>
        </div>
      </div>
      <Switch label={t('settings.pickReturn')} checked={s.pickReturn} onChange={(v) => update((cur) => ({ ...cur, pickReturn: v }))} />
      <Switch label={t('settings.hints')} checked={s.showHints} onChange={(v) => update((cur) => ({ ...cur, showHints: v }))} />
    </>
  );
}

function Brand({ core, s, update }: { core: Core; s: Settings; update: Update }) {
  const t = core.t;
  const b = s.brand;
  const set = (key: 'businessName' | 'patternNumber' | 'version' | 'shop' | 'terms', value: string) =>
    update((cur) => ({ ...cur, brand: { ...cur.brand, [key]: value } }));
  return (
    <>
      <p className="ql-settings__note">{t('brand.caption')}</p>
      <div className="ql-settings__pair">
        <LimitedText label={t('brand.businessName')} help={t('brand.businessName.help')} value={b.businessName} max={BRAND_FIELD_MAX} onChange={(v) => set('businessName', v)} />
        <LogoRow core={core} record={b.logo} update={update} />
      </div>
      <h3>{t('brand.studio')}</h3>
      <p className="ql-settings__note">{t('brand.studio.intro')}</p>
      <div className="ql-settings__pair">
        <LimitedText label={t('brand.patternNumber')} placeholder="MG-014" value={b.patternNumber} max={BRAND_FIELD_MAX} onChange={(v) => set('patternNumber', v)} />
        <LimitedText label={t('brand.version')} placeholder="1.2" value={b.version} max={BRAND_FIELD_MAX} onChange={(v) => set('version', v)} />
      </div>
      <LimitedText label={t('brand.shop')} help={t('brand.shop.help')} value={b.shop} max={BRAND_FIELD_MAX} onChange={(v) => set('shop', v)} />
      <LimitedText
        label={t('brand.terms')}
        help={t('brand.terms.help')}
        multiline
        value={b.terms}
        max={BRAND_TERMS_MAX}
        onChange={(v) => set('terms', v)}
        below={
          b.terms.length > BRAND_TERMS_COUNT_FROM && (
            <small className="ql-settings__count" aria-live="polite">
              {t('brand.terms.count', { count: b.terms.length, max: BRAND_TERMS_MAX })}
            </small>
          )
        }
      />
    </>
  );
}

/** The charts folder, when the files are real ones and the folder answers; a failing query hides the row. */
function useChartsFolder(core: Core): [string | null, (path: string) => void] {
  const [folder, setFolder] = useState<string | null>(null);
  useEffect(() => {
    const files = core.services.files;
    if (files.inMemory) return;
    let live = true;
    files.chartsFolderInfo().then(
      (info) => live && setFolder(info.path),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [core]);
  return [folder, setFolder];
}

function Files({ core }: { core: Core }) {
  const [folder, setFolder] = useChartsFolder(core);
  const change = async () => {
    const chosen = await core.documents.chooseChartsFolder().catch(() => null);
    if (chosen) setFolder(chosen);
  };
  return (
    <>
      <p className="ql-settings__note">{core.t('settings.autosaveNote')}</p>
      {folder !== null && (
        <Row label={core.t('settings.saveFolder')}>
          <output className="ql-settings__path">{folder}</output>
          {typeof core.services.files.pickChartsFolder === 'function' && (
            <button type="button" className="ql-button" onClick={() => void change()}>
              {core.t('settings.saveFolder.change')}
            </button>
          )}
        </Row>
      )}
    </>
  );
}

const SECTION_LABEL: Record<Section, string> = {
  appearance: 'settings.appearance',
  editing: 'settings.editing',
  brand: 'brand.title',
  files: 'settings.files',
};

export function SettingsDialog({ close }: DialogViewProps) {
  const core = useCore();
  const s = useStore(core.settings);
  const [section, setSection] = useState<Section>('appearance');
  const tabRefs = useRef(new Map<Section, HTMLButtonElement>());
  const update: Update = (change) => core.settings.update(change);
  const onKeyDown = (e: KeyboardEvent, index: number) => {
    const key = e.key === 'ArrowUp' ? 'ArrowLeft' : e.key === 'ArrowDown' ? 'ArrowRight' : e.key;
    const next = rovingIndex(key, index, SECTIONS.length);
    if (next === null) return;
    e.preventDefault();
    e.stopPropagation();
    setSection(SECTIONS[next]);
    tabRefs.current.get(SECTIONS[next])?.focus();
  };
  return (
    <DialogFrame
      kind="settings"
      closeOnBackdrop
      className="ql-settings"
      title={core.t('settings.title')}
      onClose={close}
      buttons={
        <button type="button" className="ql-button ql-button--primary" onClick={close}>
          {core.t('settings.done')}
        </button>
      }
    >
      <div className="ql-settings__body">
        <div className="ql-settings__sections" role="tablist" aria-orientation="vertical" aria-label={core.t('settings.sections')}>
          {SECTIONS.map((id, index) => (
            <button
              key={id}
              ref={(el) => {
                if (el) tabRefs.current.set(id, el);
              }}
              type="button"
              role="tab"
              id={`settings-tab-${id}`}
              aria-selected={section === id}
              aria-controls={`settings-panel-${id}`}
              tabIndex={section === id ? 0 : -1}
              onClick={() => setSection(id)}
              onKeyDown={(e) => onKeyDown(e, index)}
            >
              {core.t(SECTION_LABEL[id])}
            </button>
          ))}
        </div>
        <div className="ql-settings__panel" role="tabpanel" id={`settings-panel-${section}`} aria-labelledby={`settings-tab-${section}`}>
          {section === 'appearance' && <Appearance core={core} s={s} update={update} />}
          {section === 'editing' && <Editing core={core} s={s} update={update} />}
          {section === 'brand' && <Brand core={core} s={s} update={update} />}
          {section === 'files' && <Files core={core} />}
        </div>
      </div>
    </DialogFrame>
  );
}
