/**
 * The commands of reading rows aloud: start and stop from the instructions
 * panel, step, repeat and pause with their keys while reading, and the
 * microphone.
 */
import type { CommandRecord, Shortcut } from '../../commands';
import { wordList } from '../../strings';
import { isReadAloudServices } from '../../voice-ui';
import type { EditorController } from '../canvas/controller';
import { hasInstructions } from '../layout';
import { instructionsOutcome } from '../panels/instructions-view';
import { readAloudHubOf } from '../read-aloud';
import { toggleInstructions } from './instructions-commands';

const keys = (...names: string[]): Shortcut[] => names.map((key) => ({ key }));

export function readAloudCommands(ctl: EditorController): CommandRecord[] {
  const hub = readAloudHubOf(ctl);
  const offered = () => isReadAloudServices(ctl.props.readAloud) && hasInstructions(ctl.doc.pattern.craft);
  const reader = () => hub.reading()?.reader ?? null;
  const reading = () => reader() !== null;
  const whileReading = (id: string, labelKey: string, shortcuts: Shortcut[], act: () => void): CommandRecord => ({
    id, labelKey, group: 'instructions', shortcuts, hidden: true, isEnabled: reading, run: act,
  });
  const listener = () => hub.listening()?.listener ?? null;
  return [
    {
      id: 'readAloud.toggle', labelKey: 'cmd.readAloud', group: 'instructions',
      keywords: wordList(ctl.t('search.keywords.readAloud')),
      isVisible: offered, isEnabled: offered, isChecked: reading,
      run: () => {
        const now = reader();
        if (now) return now.stop();
        const panel = hub.host('instructions');
        if (panel && ctl.store.get().instructionsOpen) return panel.reader.start();
        // The progress tracker open on its own reads its own rows.
        const tracker = hub.host('progress');
        if (tracker && !ctl.store.get().instructionsOpen) return tracker.reader.start();
        // Reading waits for the panel's rows; a chart without rows only opens the panel, which says why.
        if (instructionsOutcome(ctl.doc, ctl.props.instructionFormatDefault).kind === 'rows') hub.startOnMount();
        if (!ctl.store.get().instructionsOpen) toggleInstructions(ctl);
      },
    },
    whileReading('readAloud.next', 'cmd.readAloud.next', keys('n', 'ArrowRight', 'ArrowDown', 'PageDown'), () => reader()?.next()),
    whileReading('readAloud.back', 'cmd.readAloud.back', keys('b', 'ArrowLeft', 'ArrowUp', 'PageUp'), () => reader()?.back()),
    whileReading('readAloud.repeat', 'cmd.readAloud.repeat', keys('r'), () => reader()?.repeat()),
    whileReading('readAloud.pause', 'cmd.readAloud.pause', keys('p'), () => reader()?.togglePause()),
    whileReading('readAloud.stop', 'cmd.readAloud.stop', keys('Escape'), () => reader()?.stop()),
    {
      id: 'readAloud.listen', labelKey: 'cmd.readAloud.listen', group: 'instructions',
      keywords: wordList(ctl.t('search.keywords.readAloudListen')),
      isVisible: () => listener() !== null, isEnabled: () => listener() !== null && reading(),
      isChecked: () => listener()?.micOpen ?? false,
      run: () => listener()?.toggle(),
    },
    {
      id: 'readAloud.talk', labelKey: 'cmd.readAloud.talk', group: 'instructions', shortcuts: keys('m'), hidden: true,
      isEnabled: () => reading() && (listener()?.holdMode ?? false),
      run: () => listener()?.holdStart(),
    },
  ];
}
