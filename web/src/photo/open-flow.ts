/** Starting the photo-to-chart flow with a picture (a pasted or dropped picture that is not a chart). */

export interface PhotoFlowContext {
  /** The photo screens' own entry, where they are present. */
  openPhotoFlow?: (picture: { name: string; bytes: Uint8Array }) => void;
  /** The start tab, opened on its photo step. */
  overlays?: { setStartIntent(intent: string): void };
}

export function openPhotoToChart(context: PhotoFlowContext, picture: { name: string; bytes: Uint8Array }): void {
  if (typeof context.openPhotoFlow === 'function') context.openPhotoFlow(picture);
  else context.overlays?.setStartIntent('photo');
}
