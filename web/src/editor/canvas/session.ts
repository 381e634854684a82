/** The pointer contract between the canvas gestures, the controller and the tools. */

export type PointerKind = 'mouse' | 'pen' | 'touch';

/** A contact as the gesture adapter hands it to the controller. */
export interface Contact {
  pointerId: number;
  type: PointerKind;
  clientX: number;
  clientY: number;
  button: number;
  buttons: number;
  /** A pen's eraser end or eraser button. */
  eraser: boolean;
  shift: boolean;
  alt: boolean;
  ctrl: boolean;
  meta: boolean;
  tentative: boolean;
}

/** What a tool runs between a contact's start and end. */
export interface PointerSession {
  sample(col: number, row: number, fx: number, fy: number, inside: boolean, predicted: boolean): void;
  /** Applies what was sampled; called once per controller frame. */
  flush(): void;
  end(): void;
  cancel(): void;
}

/** A square under the pointer with the position inside it (0…1). */
export interface SquareHit {
  col: number;
  row: number;
  fx: number;
  fy: number;
}
