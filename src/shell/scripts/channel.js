if (typeof window.__quilloraChannel === 'function') window.__quilloraChannel(JSON.parse(message));
