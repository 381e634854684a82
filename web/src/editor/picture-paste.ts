/**
 * Pictures arriving in an open chart: pasted from the system clipboard,
 * dropped on the editor or handed over by the host. The editor asks what to
 * do with one through the "Paste a picture" menu; a picture that lands as
 * squares becomes a floating piece named "Pasted picture {n}".
 */
import { layerStackOf, type ChartBlock } from '../core';
import type { MenuSourceEntry } from '../menus';
import type { EditorController } from './canvas/controller';
import { addTracingPhoto } from './layer-ops';
import { checkPictureHeader } from '../photo';
import { MAX_PICTURE_FILE_BYTES } from './picture-header';
import { pasteArea, startFloatingPiece } from './tools/pieces';
import type { EditorMenuItem } from './ui-store';

/** The host's system-picture service, as far as the editor uses it. */
export interface SystemPictureService {
  /** The picture on the system clipboard, or null when it holds none. */
  readPicture?: () => Promise<File | null>;
  /** Starts the photo-to-chart flow with the picture. */
  openAsNewChart?: (file: File) => void;
  /** Lets the active editor take the pictures the host receives; answers the release. */
  claimPictures?: (take: (file: File) => void) => () => void;
}

/** The service from the host's inputs, keeping only members that are functions. */
export function systemPictureOf(ctl: EditorController): SystemPictureService {
  const raw = ctl.props.systemPicture as Record<string, unknown> | null | undefined;
  if (!raw || typeof raw !== 'object') return {};
  const fn = (name: keyof SystemPictureService) =>
    typeof raw[name] === 'function' ? { [name]: (raw[name] as (...args: unknown[]) => unknown).bind(raw) } : {};
  return { ...fn('readPicture'), ...fn('openAsNewChart'), ...fn('claimPictures') } as SystemPictureService;
}

/** The header bytes read to tell whether a file is a picture (JPEG's may sit behind large metadata). */
const HEADER_BYTES = 262_144;

/** Whether a file is a picture the photo tools accept: not too many bytes, a known header, not too many pixels. */
export async function isPictureFile(file: Blob): Promise<boolean> {
  if (!(file.size > 0) || file.size > MAX_PICTURE_FILE_BYTES) return false;
  try {
    const head = new Uint8Array(await file.slice(0, HEADER_BYTES).arrayBuffer());
    checkPictureHeader(head, '', file.size);
    return true;
  } catch {
    return false;
  }
}

/** The first readable picture among some files, looked at in order. */
export async function firstPicture(files: readonly File[]): Promise<File | null> {
  for (const file of files) if (await isPictureFile(file)) return file;
  return null;
}

type Spot = { x: number; y: number };

/** Client point where a menu about the pasted picture opens: the hovered square, else the canvas's middle. */
function pointerSpot(ctl: EditorController): Spot {
  const r = ctl.renderer;
  const square = ctl.hovered ?? ctl.store.get().cursor;
  if (r && square) {
    const box = r.clientRectForCell(square.col, square.row);
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }
  const box = ctl.menuReturnFocus?.getBoundingClientRect?.();
  return box ? { x: box.left + box.width / 2, y: box.top + box.height / 2 } : { x: 0, y: 0 };
}

/** Adds the picture as a tracing photo; too many bytes is refused before the file is read. */
async function addAsTracingPhoto(ctl: EditorController, file: File): Promise<boolean> {
  if (ctl.blockedEdit()) return false;
  if (file.size > MAX_PICTURE_FILE_BYTES) {
    ctl.toast(ctl.t('layers.photo.tooBig'));
    return false;
  }
  let bytes: Uint8Array;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    ctl.toast(ctl.t('layers.photo.unreadable'));
    return false;
  }
  return addTracingPhoto(ctl, { name: file.name || '', bytes });
}

export interface PictureOffer {
  /** The system clipboard's picture: the area copied in the editor may be pasted instead. */
  fromPaste?: boolean;
  /** The square a dropped picture lands at. */
  at?: { col: number; row: number };
}

/**
 * The "Paste a picture" menu. Entries stand only where their targets exist:
 * a new chart needs the host's photo-to-chart flow; turning the picture into
 * squares opens the paste dialog.
 */
export function pictureMenuEntries(ctl: EditorController, file: File, offer: PictureOffer): MenuSourceEntry[] {
  const t = ctl.t.bind(ctl);
  const service = systemPictureOf(ctl);
  const editable = ctl.canEdit();
  const reason = editable ? null : t(ctl.editBlockedReasonKey());
  const entries: MenuSourceEntry[] = [];
  if (offer.fromPaste && ctl.clipboard.get() && !ctl.clipboard.noted) {
    entries.push({ kind: 'action', label: t('editor.picture.pasteArea'), onSelect: () => void pasteArea(ctl, offer.at) }, { kind: 'separator' });
  }
  if (service.openAsNewChart) {
    const open = service.openAsNewChart;
    entries.push({ kind: 'action', label: t('editor.picture.newChart'), onSelect: () => open(file) });
  }
  entries.push({
    kind: 'action', label: t('editor.picture.pasteInto'), disabled: !editable, reason, onSelect: () => void openPasteDialog(ctl, file, offer.at),
  });
  entries.push({
    kind: 'action', label: t('editor.picture.tracing'), disabled: !editable, reason, onSelect: () => void addAsTracingPhoto(ctl, file),
  });
  return entries;
}

/** Opens the paste dialog for a picture, landing at `at` when given; refused while editing is blocked. */
export function openPasteDialog(ctl: EditorController, file: File, at?: { col: number; row: number }): boolean {
  if (ctl.blockedEdit()) return false;
  ctl.store.set({ pastePicture: { file, ...(at ? { at } : {}) } });
  return true;
}

/** Shows the menu at a client point: the host's menu when it has one, else the editor's own. */
export function offerPicture(ctl: EditorController, file: File, spot: Spot, offer: PictureOffer = {}): void {
  const label = ctl.t('editor.picture.menu');
  const entries = pictureMenuEntries(ctl, file, offer);
  const returnFocus = ctl.menuReturnFocus;
  if (ctl.props.showContextMenu) {
    ctl.props.showContextMenu({ x: spot.x, y: spot.y, label, entries, returnFocus });
    return;
  }
  const items: EditorMenuItem[] = [];
  entries.forEach((e, n) => {
    if (e.kind !== 'action') return;
    items.push({ id: `picture#${n}`, label: e.label, ...(e.disabled ? { disabled: true } : {}), ...(e.reason ? { reason: e.reason } : {}), run: e.onSelect });
  });
  ctl.store.set({ contextMenu: { x: spot.x, y: spot.y, label, items, returnFocus } });
}

/** Paste requests in flight per editor: a newer one discards the answer of an older one. */
const pasteRequests = new WeakMap<EditorController, number>();

/**
 * Paste: with a system-picture host the clipboard's picture is looked at
 * first and offered through the menu; without one (or with no picture) the
 * copied area is pasted.
 */
export async function paste(ctl: EditorController, at?: { col: number; row: number }): Promise<boolean> {
  if (ctl.blockedEdit()) return false;
  const read = systemPictureOf(ctl).readPicture;
  if (!read) return pasteArea(ctl, at);
  const request = (pasteRequests.get(ctl) ?? 0) + 1;
  pasteRequests.set(ctl, request);
  let picture: File | null = null;
  try {
    picture = await read();
  } catch {
    picture = null;
  }
  if (pasteRequests.get(ctl) !== request) return false;
  if (!picture || !(await isPictureFile(picture))) return pasteArea(ctl, at);
  if (pasteRequests.get(ctl) !== request) return false;
  offerPicture(ctl, picture, pointerSpot(ctl), { fromPaste: true, ...(at ? { at } : {}) });
  return true;
}

/** Files dropped on the editor: the first readable picture is offered at the drop point. */
export async function dropFiles(ctl: EditorController, files: readonly File[], client: Spot): Promise<boolean> {
  const picture = await firstPicture(files);
  if (!picture) return false;
  const hit = ctl.hitAt(client.x, client.y);
  offerPicture(ctl, picture, client, hit?.inside ? { at: { col: hit.col, row: hit.row } } : {});
  return true;
}

/** While the editor is active it takes the pictures the host receives, offered at the last pointer position. */
export function claimHostPictures(ctl: EditorController): () => void {
  const claim = systemPictureOf(ctl).claimPictures;
  if (!claim) return () => {};
  const release = claim((file) => {
    void isPictureFile(file).then((ok) => {
      if (ok) offerPicture(ctl, file, pointerSpot(ctl));
    });
  });
  return typeof release === 'function' ? release : () => {};
}

/** "Pasted picture {n}": one more than the highest number (1 to 6 digits) among the layers named so. */
export function pastedPictureName(ctl: EditorController): string {
  const [before = '', after = ''] = ctl.t('editor.picture.pastedName', { n: '\u0001' }).split('\u0001');
  let highest = 0;
  for (const layer of layerStackOf(ctl.doc.pattern)?.layers ?? []) {
    const name = layer.name;
    if (name.length <= before.length + after.length || !name.startsWith(before) || !name.endsWith(after)) continue;
    const digits = name.slice(before.length, name.length - after.length);
    if (/^\d{1,6}$/.test(digits)) highest = Math.max(highest, Number(digits));
  }
  return ctl.t('editor.picture.pastedName', { n: highest + 1 });
}

/** Lands a picture turned into squares as a floating piece, at the dropped square when there is one. */
export function landPastedPicture(ctl: EditorController, block: ChartBlock): boolean {
  const pending = ctl.store.get().pastePicture as { at?: { col: number; row: number } } | null;
  ctl.store.set({ pastePicture: null });
  return startFloatingPiece(ctl, block, pastedPictureName(ctl), pending?.at);
}
