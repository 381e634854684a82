// Window-wide drag-and-drop guard: the browser never opens a dropped file;
// drags that began inside the page drop nowhere but in text fields; a
// picture dropped outside any claimant goes to the picture handler.

export type PictureHandler = (file: File) => void;

function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement) return true;
  return target instanceof HTMLInputElement && !['checkbox', 'radio', 'button', 'submit', 'range', 'color', 'file'].includes(target.type);
}

function holdsPicture(dt: DataTransfer | null): boolean {
  if (!dt) return false;
  return Array.from(dt.items ?? []).some((item) => item.kind === 'file' && item.type.startsWith('image/'));
}

export function installDropGuard(win: Window): { setPictureHandler(handler: PictureHandler | null): void } {
  let internalDrag = false;
  let pictureHandler: PictureHandler | null = null;
  win.addEventListener('dragstart', () => {
    internalDrag = true;
  });
  win.addEventListener('dragend', () => {
    internalDrag = false;
  });
  win.addEventListener('dragover', (e) => {
    if (e.defaultPrevented) return;
    // Text fields keep their own handling of text dragged within the page.
    if (internalDrag && isTextField(e.target)) return;
    e.preventDefault();
    if (!e.dataTransfer) return;
    e.dataTransfer.dropEffect = !internalDrag && holdsPicture(e.dataTransfer) ? 'copy' : 'none';
  });
  win.addEventListener('drop', (e) => {
    if (internalDrag && isTextField(e.target)) {
      internalDrag = false;
      return;
    }
    const claimed = e.defaultPrevented;
    e.preventDefault();
    if (claimed || internalDrag) {
      internalDrag = false;
      return;
    }
    const file = Array.from(e.dataTransfer?.files ?? []).find((f) => f.type.startsWith('image/'));
    if (file && pictureHandler) pictureHandler(file);
  });
  return {
    setPictureHandler(handler) {
      pictureHandler = handler;
    },
  };
}
