// Pictures that are pasted or dropped: claimants (dialogs and the editor)
// take them in stack order; with none, a picture starts a new chart.
import { isTextField } from '../commands/focus-places';

export const MAX_PICTURE_BYTES = 104_857_600;

/** Clipboard picture types, most wanted first. */
export const CLIPBOARD_PICTURE_TYPES = ['image/png', 'image/jpeg', 'image/bmp', 'image/webp', 'image/gif'] as const;

export interface PictureClaimant {
  /** Lives in a dialog (else on the page). */
  inDialog: boolean;
  /** Takes paste events. */
  takesPaste: boolean;
  take(picture: File): void;
}

export interface IntakeHooks {
  t(key: string, vars?: Record<string, string | number>): string;
  toast(message: string): void;
  log(event: string, fields?: Record<string, unknown>): void;
  isDialogOpen(): boolean;
  hasActiveChart(): boolean;
  /** Opens the start screen with the start intent "photo"; the picture waits in the intake. */
  startFromPhoto(): void;
}

/** "jpg" for jpeg and pjpeg, "bmp" for bmp variants, "png" for x-png and anything unknown. */
export function pictureExtension(type: string): string {
  const subtype = type.toLowerCase().replace(/^image\//, '');
  if (subtype === 'jpeg' || subtype === 'pjpeg') return 'jpg';
  if (subtype === 'bmp' || subtype === 'x-bmp' || subtype === 'x-ms-bmp') return 'bmp';
  if (subtype === 'webp' || subtype === 'gif') return subtype;
  return 'png';
}

function preferredType(types: readonly string[]): string | null {
  const lower = types.map((t) => t.toLowerCase());
  for (const wanted of CLIPBOARD_PICTURE_TYPES) {
    if (wanted === 'image/bmp') {
      const bmp = lower.find((t) => t === 'image/bmp' || t === 'image/x-bmp' || t === 'image/x-ms-bmp');
      if (bmp) return types[lower.indexOf(bmp)];
    } else if (wanted === 'image/png') {
      const png = lower.find((t) => t === 'image/png' || t === 'image/x-png');
      if (png) return types[lower.indexOf(png)];
    } else if (lower.includes(wanted)) return types[lower.indexOf(wanted)];
  }
  const other = types.find((t) => t.toLowerCase().startsWith('image/'));
  return other ?? null;
}

/** The picture among clipboard files of a paste event, or null. */
export function pictureFromFiles(files: readonly File[]): File | null {
  const type = preferredType(files.map((f) => f.type));
  return type === null ? null : (files.find((f) => f.type === type) ?? null);
}

function namedPicture(blob: Blob, type: string, baseName: string): File {
  return new File([blob], `${baseName}.${pictureExtension(type)}`, { type: type || 'image/png' });
}

export type ClipboardRead =
  | { kind: 'picture'; picture: File }
  | { kind: 'nothing' }
  | { kind: 'blocked' };

/** Reads the system clipboard through the web view; a refusal is "blocked". */
export async function readClipboardPicture(
  clipboard: Pick<Clipboard, 'read'> | undefined,
  baseName: string,
): Promise<ClipboardRead> {
  if (!clipboard?.read) return { kind: 'blocked' };
  let items: ClipboardItems;
  try {
    items = await clipboard.read();
  } catch {
    return { kind: 'blocked' };
  }
  for (const item of items) {
    const type = preferredType(item.types);
    if (!type) continue;
    try {
      return { kind: 'picture', picture: namedPicture(await item.getType(type), type, baseName) };
    } catch {
      return { kind: 'blocked' };
    }
  }
  return { kind: 'nothing' };
}

export class PictureIntake {
  private claimants: PictureClaimant[] = [];
  private waiting: File | null = null;

  constructor(private readonly hooks: IntakeHooks) {}

  /** Pushes a claimant; returns its removal. */
  claim(claimant: PictureClaimant): () => void {
    this.claimants.push(claimant);
    return () => {
      const at = this.claimants.lastIndexOf(claimant);
      if (at >= 0) this.claimants.splice(at, 1);
    };
  }

  private newest(inDialog: boolean, pasting: boolean): PictureClaimant | undefined {
    for (let i = this.claimants.length - 1; i >= 0; i--) {
      const c = this.claimants[i];
      if (c.inDialog === inDialog && (!pasting || c.takesPaste)) return c;
    }
    return undefined;
  }

  /** A paste outside text fields goes to the newest claimant of the layer in front. */
  handlePaste(event: ClipboardEvent): void {
    if (event.defaultPrevented || isTextField(event.target as Element | null)) return;
    const files = Array.from(event.clipboardData?.files ?? []);
    const found = pictureFromFiles(files);
    const picture = found ? namedPicture(found, found.type, this.hooks.t('photo.paste.name')) : null;
    const claimant = this.newest(this.hooks.isDialogOpen(), true);
    if (claimant) {
      event.preventDefault();
      if (picture) claimant.take(picture);
      else this.hooks.toast(this.hooks.t('photo.paste.nothing'));
      return;
    }
    if (picture && !this.hooks.isDialogOpen() && !this.hooks.hasActiveChart()) {
      event.preventDefault();
      this.hooks.log('photo.pasted', { via: 'keys', type: picture.type });
      this.bringIn(picture);
    }
  }

  /** The menu's paste: reads the clipboard itself. */
  async pasteFromMenu(clipboard: Pick<Clipboard, 'read'> | undefined): Promise<void> {
    const read = await readClipboardPicture(clipboard, this.hooks.t('photo.paste.name'));
    if (read.kind === 'blocked') {
      this.hooks.log('photo.paste.blocked', { via: 'menu' });
      this.hooks.toast(this.hooks.t('photo.paste.blocked'));
      return;
    }
    if (read.kind === 'nothing') {
      this.hooks.log('photo.paste.nothing', { via: 'menu' });
      this.hooks.toast(this.hooks.t('photo.paste.nothing'));
      return;
    }
    this.hooks.log('photo.pasted', { via: 'menu', type: read.picture.type });
    const claimant = this.newest(false, false);
    if (claimant) claimant.take(read.picture);
    else this.bringIn(read.picture);
  }

  /** A picture dropped outside every claimant's own drop area. */
  handleDrop(picture: File): void {
    if (!this.hooks.isDialogOpen()) this.bringIn(picture);
  }

  /** The start screen takes the picture a new chart begins with, once. */
  takeWaitingPicture(): File | null {
    const picture = this.waiting;
    this.waiting = null;
    return picture;
  }

  /** Refuses pictures over the cap, in the photo decoder's own words; otherwise a new chart starts from it. */
  bringIn(picture: File): void {
    if (picture.size > MAX_PICTURE_BYTES) {
      this.hooks.toast(this.hooks.t('photo.tooBig.file', { max: MAX_PICTURE_BYTES / 1_048_576 }));
      return;
    }
    this.waiting = picture;
    this.hooks.startFromPhoto();
  }
}
