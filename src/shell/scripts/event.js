if (typeof window.__quilloraEvent === 'function') window.__quilloraEvent(name, JSON.parse(payload));
