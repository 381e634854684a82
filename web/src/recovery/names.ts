// The only file names the recovery, lock and revert folders hold. Names read
// back from a session record or an index are accepted only in these forms, so
// a planted record can never point a read or a delete outside its folder.

export const RECOVERY_FOLDER = 'recovery';
export const LOCKS_FOLDER = 'locks';
export const REVERT_FOLDER = 'revert';

/** Tab and instance ids: a letter or digit, then letters, digits, "_" and "-". */
const ID_FORM = /^[A-Za-z0-9][A-Za-z0-9_-]{0,99}$/;
const SESSION_FORM = /^session-[A-Za-z0-9][A-Za-z0-9_-]{0,99}\.json$/;
const REVERT_FORM = /^[A-Za-z0-9][A-Za-z0-9_-]{0,99}-\d{1,16}\.quillora$/;

export function isIdForm(id: unknown): id is string {
  return typeof id === 'string' && ID_FORM.test(id);
}

export const sessionName = (instanceId: string): string => `session-${instanceId}.json`;
export const isSessionName = (name: string): boolean => SESSION_FORM.test(name);
/** The instance id in a session file's name (a name `isSessionName` accepts). */
export const instanceOfSession = (name: string): string => name.slice('session-'.length, -'.json'.length);

export const snapshotName = (tabId: string): string => `${tabId}.quillora`;
export const thumbName = (tabId: string): string => `${tabId}.png`;

/** A file name a session record gives for a tab: only the name this program would make for it. */
export function ownFileName(name: unknown, docId: string, make: (id: string) => string): string | null {
  return isIdForm(docId) && typeof name === 'string' && name === make(docId) ? name : null;
}

export const isRecoveryCopyName = (name: string): boolean =>
  name.endsWith('.quillora') && isIdForm(name.slice(0, -'.quillora'.length));

export const isRevertCopyName = (name: unknown): name is string => typeof name === 'string' && REVERT_FORM.test(name);

export const inFolder = (folder: string, name: string): string => `${folder}/${name}`;
