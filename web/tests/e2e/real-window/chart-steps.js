// Put after real-input.js: steps the real-window scripts share — waiting for
// a part of the page, a real click on an element, and a crochet chart
// started on the start screen and drawn on with the real mouse.
async function need(what, probe, ms = 15000) {
  const v = await waitFor(probe, ms);
  if (!v) throw new Error('timed out waiting for ' + what);
  return probe();
}
function typeValue(input, text) {
  const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  set.call(input, text);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}
async function realClick(offset, el) {
  const r = el.getBoundingClientRect();
  let clicked = false;
  const seen = () => (clicked = true);
  el.addEventListener('click', seen, true);
  ask('stroke', Math.round(r.left + r.width / 2 + offset.dx), Math.round(r.top + r.height / 2 + offset.dy), 0, 0, 0, 0.05);
  const ok = await waitFor(() => clicked, 15000);
  el.removeEventListener('click', seen, true);
  if (!ok) throw new Error('the click never came');
}
/** Ctrl+N on the start screen, a 12 × 10 graphghan chart, a real stroke across it; answers its tab. */
async function startDrawnChart(docs, offset) {
  await need('the start tab', () => document.querySelector('.ql-shome'));
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'n', ctrlKey: true, bubbles: true, cancelable: true }));
  (await need('the crochet card', () => document.querySelector('[data-card="crochet"]'))).click();
  const form = await need('the form', () => document.querySelector('.ql-newchart'));
  form.querySelector('[data-option="graphghan"]').click();
  (await need('the custom size', () => form.querySelector('[data-option="custom"]'))).click();
  const [width, height] = await need('the size fields', () => {
    const inputs = form.querySelectorAll('input');
    return inputs.length === 2 ? [...inputs] : null;
  });
  typeValue(width, '12');
  typeValue(height, '10');
  form.querySelector('button[type="submit"]').click();
  const tab = await need('the chart tab', () => docs.getSnapshot().tabs.find((t) => t.kind === 'chart' && t.doc));
  const canvas = await need('the chart view', () => document.querySelector('#panel-' + tab.id + ' canvas'));
  await sleep(500);
  const r = canvas.getBoundingClientRect();
  await realStroke(offset, r.left + r.width * 0.3, r.top + r.height * 0.5, 12, 0, Math.round((r.width * 0.3) / 12));
  assert(tab.doc.pattern.cells.some((k) => k !== tab.doc.pattern.cells[0]), 'nothing was drawn');
  return tab;
}
