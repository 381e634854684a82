// What the new-chart form needs of the user's size templates: whether any
// are offered, the size chosen among them, its note and picker, and starting.
import type { ReactNode } from 'react';
import type { Lookup } from '../strings';

export interface TemplateOffer {
  available: boolean;
  count: number;
  chosenSize(): { cols: number; rows: number } | null;
  note(t: Lookup, units: 'imperial' | 'metric'): string | null;
  picker(): ReactNode;
  start(craft: 'graphghan' | 'tapestry', tabId: string): Promise<unknown>;
}
