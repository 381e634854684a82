// Control characters have no place in what a person writes in a report: they
// are dropped from the title and the description (line feeds and tabs of the
// description stay), and a stored request holding any is not ours.

/** Every control character: a title is one line. */
export const CONTROLS_IN_LINE = /\p{Cc}/u;
/** Control characters other than line feed and tab. */
export const CONTROLS_IN_TEXT = /[\u0000-\u0008\u000B-\u001F\u007F-\u009F]/;

export function withoutControls(text: string, keepLines: boolean): string {
  return text.replace(new RegExp(keepLines ? CONTROLS_IN_TEXT.source : CONTROLS_IN_LINE.source, keepLines ? 'g' : 'gu'), '');
}
