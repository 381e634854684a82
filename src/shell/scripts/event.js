// Answers whether the page's bridge took the event.
if (typeof window.__quilloraEvent !== 'function') return false;
window.__quilloraEvent(name, JSON.parse(payload));
return true;
