// What the store pages need from the window around them: the store area's
// parts, the user's choices, and the ways out (a blank chart, the pattern
// maker, the clip art, the browser). The application joins them.
import type { ReactNode } from 'react';
import type { StoreActions } from '../actions';
import type { StoreCatalogueClient } from '../catalogue-client';
import type { GraphicsLibrary } from '../graphics-library';
import type { StorePlace } from './browse';

export type T = (key: string, vars?: Record<string, string | number>) => string;

export type StartOutcome = 'complete' | 'unavailable' | 'failed';

export interface StorePagesDeps {
  t: T;
  catalogue: StoreCatalogueClient;
  actions: StoreActions;
  graphics: GraphicsLibrary;
  graphicsEnabled: boolean;
  /** The store's media address (pictures) and the maker's site (shareable pages). */
  mediaBase: string;
  webHost: string;
  terms: 'US' | 'UK';
  openUrl(url: string): void;
  startBlank(listingId: string, shapeId: string, sizeId: string, stitch: 'sc' | 'hdc'): Promise<StartOutcome>;
  makeIt(listingId: string): Promise<StartOutcome>;
  /** Opens the clip art's "My packs"; false when no chart is open. */
  useInClipArt(): boolean;
  /** The earlier template store, shown while the catalogue is "legacy". */
  legacy?: (close: () => void) => ReactNode;
}

export interface StoreOpening {
  place?: StorePlace;
  listingId?: string;
  category?: string;
}

export const STORE_DIALOG = 'store';
