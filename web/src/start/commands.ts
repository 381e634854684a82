// The commands that lead to the start tab: a new chart, a chart from a photo
// or a portrait, pasting a picture; and the palette's "new:" entries.
import type { Core } from '../core-record/core';
import type { CommandRecord } from '../commands';
import { PROJECTS } from './new-chart';
import { patternMakerPlaces } from '../remote-config/readers';
import { PATTERN_MAKER_INTENT } from './steps';
import { COMBINE_DIALOG } from '../pattern-maker/combine-kind';

type StartCore = Pick<Core, 'documents' | 'overlays' | 'pictures' | 't'> & Partial<Pick<Core, 'remoteConfig'>>;

function startWith(core: StartCore, intent: string): void {
  core.documents.openStartTab();
  core.overlays.setStartIntent(intent);
}

export function startCommands(core: StartCore, clipboard: () => Pick<Clipboard, 'read'> | undefined): CommandRecord[] {
  return [
    { id: 'file.newChart', labelKey: 'cmd.newChart', group: 'file', shortcuts: [{ key: 'n', mod: true }], run: () => core.documents.openNewPattern() },
    {
      id: 'file.newFromPhoto',
      labelKey: 'cmd.newFromPhoto',
      group: 'file',
      shortcuts: [{ key: 'n', mod: true, shift: true }],
      run: () => startWith(core, 'photo'),
    },
    {
      id: 'file.portraitStudio',
      labelKey: 'cmd.portraitStudio',
      group: 'file',
      keywords: ['portrait', 'face', 'photo', 'picture'],
      run: () => startWith(core, 'portrait-studio'),
    },
    {
      id: 'edit.pastePicture',
      labelKey: 'cmd.pastePicture',
      hintKey: 'photo.paste.hint',
      group: 'edit',
      run: () => core.pictures.pasteFromMenu(clipboard()),
    },
    {
      id: 'file.patternMaker',
      labelKey: 'pm.cmd',
      hintKey: 'pm.cmd.hint',
      group: 'palette',
      icon: 'ruler',
      keywords: ['pattern maker', 'make a pattern', 'my measurements', 'jacket', 'varsity', 'letterman', 'garment', 'sweater', 'size', 'custom fit'],
      isVisible: () => (core.remoteConfig ? patternMakerPlaces(core.remoteConfig.config()).enabled : false),
      run: () => startWith(core, PATTERN_MAKER_INTENT),
    },
    {
      id: 'pm.combine',
      labelKey: 'pm.combine.cmd',
      group: 'file',
      icon: 'layers',
      isVisible: () => (core.remoteConfig ? patternMakerPlaces(core.remoteConfig.config()).enabled : false),
      run: () => core.overlays.openDialog({ kind: COMBINE_DIALOG }),
    },
    {
      id: 'file.importChartPhoto',
      labelKey: 'cmd.importChartPhoto',
      group: 'file',
      icon: 'scan',
      keywords: ['import', 'chart', 'photo', 'pdf', 'bring in a chart', 'scan', 'printed'],
      run: () => startWith(core, 'chartPhoto'),
    },
  ];
}

export interface NewProjectEntry {
  id: string;
  label: string;
  keywords: string[];
  group: 'new';
  run: () => void;
}

/** "New: Crochet" and the like: the start tab with that project's form. */
export function newProjectEntries(core: StartCore): NewProjectEntry[] {
  return PROJECTS.map((project) => ({
    id: `new:${project}`,
    label: core.t('cp.new.project', { project: core.t(`start.card.${project}.title`) }),
    keywords: [],
    group: 'new',
    run: () => startWith(core, project),
  }));
}
