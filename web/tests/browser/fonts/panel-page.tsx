// The font file panel on its own with the real string table: an opt-in font
// of the user's library and an open-licence copy that came with a chart.
// What the panel asks for is kept in window.__panel for the checks.
import { createRoot } from 'react-dom/client';
import { FontFilePanel } from '../../../src/fonts/FontFilePanel';
import type { LicenceFacts } from '../../../src/fonts/fontFile';
import { userRecord } from '../../fixtures/fonts/user-record';
import { createLookup } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';

declare global {
  interface Window {
    __panel: { shares: boolean[]; removes: number };
    __renderReady?: boolean;
  }
}

const t = createLookup(editorStrings);
const asked: Window['__panel'] = (window.__panel = { shares: [], removes: 0 });
const record = userRecord({ licence: { copyright: '© Example Maker' } });
const licenceText = async (licence: LicenceFacts) => licence.text ?? '';

function OptIn() {
  return (
    <FontFilePanel
      font={{ kind: 'library', record: { ...record, shareInCharts: asked.shares.at(-1) ?? false } }}
      t={t}
      alphabetAllowed={false}
      licenceText={licenceText}
      onShareChange={(on) => {
        asked.shares.push(on);
        optIn.render(<OptIn />);
      }}
      onRemove={() => asked.removes++}
    />
  );
}
const optIn = createRoot(document.getElementById('optIn')!);
optIn.render(<OptIn />);
createRoot(document.getElementById('open')!).render(
  <FontFilePanel
    font={{ kind: 'carried', listing: { id: 'user:' + '2'.repeat(32), family: 'Carried', licence: { id: 'OFL-1.1', text: 'Carried licence text' } } }}
    t={t}
    alphabetAllowed
    licenceText={licenceText}
    onShareChange={() => undefined}
    onRemove={() => undefined}
  />,
);
requestAnimationFrame(() => (window.__renderReady = true));
