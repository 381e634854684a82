import { draftJson } from './drafts';

declare global {
  interface Window {
    __results?: { name: string; json: string }[];
    __renderReady?: boolean;
    __renderError?: string;
  }
}

try {
  window.__results = draftJson();
  window.__renderReady = true;
} catch (e) {
  window.__renderError = String((e as Error)?.stack ?? e);
}
