// Answers whether the page took the event: its bridge is up and something in
// the page listens for it. A page that never got as far as listening (boot
// failed, page crashed) would otherwise leave the window impossible to close.
if (typeof window.__quilloraEvent !== 'function') return false;
return window.__quilloraEvent(name, JSON.parse(payload)) !== false;
