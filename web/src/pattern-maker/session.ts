// The wizard's one state, kept while the app runs: the state itself, the last
// good pictures, whether the beta notice is folded and whether a make is running.
import { yarnLibrary, type YarnLibrary } from '../yarn';
import { PictureMemory } from './checks';
import { defaultColours } from './default-colours';
import { createState, firstEngine, reopenState, stateTemplate, type PatternMakerState } from './state';
import { defaultEngine } from './cards';

export class WizardSession {
  state: PatternMakerState | null = null;
  readonly pictures = new PictureMemory();
  betaFolded = false;
  making = false;
  private library: YarnLibrary | null = null;
  private readonly listeners = new Set<() => void>();

  yarn(): YarnLibrary {
    this.library ??= yarnLibrary();
    return this.library;
  }

  /** A fresh state for an engine, in default colours. */
  fresh(engineId: string, metric: boolean): PatternMakerState {
    const s = createState(engineId, { metric });
    return { ...s, colors: defaultColours(stateTemplate(s), this.yarn()) };
  }

  /** Opens the wizard: the kept state back at the garment step, or a fresh one; a card asks for its default engine. */
  open(metric: boolean, cardId?: string): PatternMakerState | null {
    const first = firstEngine();
    if (!first) return null;
    let state = reopenState(this.state, () => this.fresh(first, metric));
    const wanted = cardId ? defaultEngine(cardId) : null;
    if (wanted && wanted.cardId !== state.cardId) state = { ...this.fresh(wanted.engineId, metric), colors: state.colors };
    this.set(state);
    return state;
  }

  set(state: PatternMakerState): void {
    if (state === this.state) return;
    this.state = state;
    for (const l of [...this.listeners]) l();
  }

  notify(): void {
    for (const l of [...this.listeners]) l();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}

const sessions = new WeakMap<object, WizardSession>();

/** The one session of a window's core record. */
export function wizardSession(owner: object): WizardSession {
  let s = sessions.get(owner);
  if (!s) {
    s = new WizardSession();
    sessions.set(owner, s);
  }
  return s;
}
