// Put after harness.js in scripts run by scripts/real-window-driver: real
// pointer and key input from the X server, asked for by printed lines.
let __askSerial = 0;
function ask(verb, ...args) {
  console.log(`QUILLORA-DO ${++__askSerial} ${verb} ${args.join(' ')}`);
}
// The offset from client coordinates to the window's, found from a real pointer move.
async function calibratePointer() {
  let last = null;
  const seen = (e) => (last = e);
  window.addEventListener('mousemove', seen, true);
  try {
    for (const [x, y] of [[301, 203], [317, 219], [333, 241]]) {
      ask('move', x, y);
      if (await waitFor(() => last && Math.round(last.screenX) >= 0 && last.clientX !== undefined, 8000)) {
        await sleep(150);
        return { dx: Math.round(x - last.clientX), dy: Math.round(y - last.clientY) };
      }
    }
    throw new Error('no pointer move came from the X server');
  } finally {
    window.removeEventListener('mousemove', seen, true);
  }
}
// A real button-held stroke from client point (x, y) over `steps` moves of (dx, dy), `delay` seconds apart;
// resolves once the button is released in the page.
async function realStroke(offset, x, y, dx, dy, steps, delay = 0.016) {
  let up = false;
  const onUp = () => (up = true);
  window.addEventListener('pointerup', onUp, true);
  try {
    ask('stroke', Math.round(x + offset.dx), Math.round(y + offset.dy), dx, dy, steps, delay);
    if (!(await waitFor(() => up, 30000 + steps * delay * 1000 * 4))) throw new Error('the stroke never ended in the page');
  } finally {
    window.removeEventListener('pointerup', onUp, true);
  }
}
