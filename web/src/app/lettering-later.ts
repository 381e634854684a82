// The fonts for lettering (shipped, installed, downloaded and the user's own) are code and
// facts the start screen never uses: they are made when the first chart view asks for them,
// from a chunk of their own. A chunk that did not load, or services that could not be made,
// are forgotten so the next chart view asks again.
import { loadOnce } from '../core/load-once';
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
  const services = loadOnce(() => loadModule().then((module) => module.createLetteringServices(deps)));
  return { current: services.current, load: () => services.load() };
}
