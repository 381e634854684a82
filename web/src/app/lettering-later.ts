// The fonts for lettering (shipped, installed, downloaded and the user's own) are code and
// facts the start screen never uses: they are made when the first chart view asks for them,
// from a chunk of their own. A failed load is forgotten so the next chart view asks again.
import type { LetteringServices, LetteringServicesDeps } from '../fonts/letteringServices';

type LetteringModule = typeof import('../fonts/letteringServices');

export interface LetteringLater {
  /** The services once made, else undefined. */
  current(): LetteringServices | undefined;
  /** Makes them at the first call; later calls share the same answer. */
  load(): Promise<LetteringServices>;
}

export function letteringLater(
  deps: LetteringServicesDeps,
  loadModule: () => Promise<LetteringModule> = () => import('../fonts/letteringServices'),
): LetteringLater {
  let made: LetteringServices | undefined;
  let pending: Promise<LetteringServices> | null = null;
  return {
    current: () => made,
    load: () =>
      (pending ??= loadModule()
        .then((module) => (made = module.createLetteringServices(deps)))
        .catch((error: unknown) => {
          // A chunk that did not load, or services that could not be made, are asked for again.
          pending = null;
          throw error;
        })),
  };
}
