// The links' end date of a pattern test, in the UTC calendar.

const DAY = 86_400_000;

/** "YYYY-MM-DD" of the UTC day `days` after now's. */
export function utcDate(now: number, days = 0): string {
  return new Date(now + days * DAY).toISOString().slice(0, 10);
}

/** Whole days from now to 23:59:59 UTC of the date, rounded, at least 1 and at most `max`. */
export function linkDays(date: string, now: number, max: number): number {
  const end = Date.parse(`${date}T23:59:59Z`);
  const days = Number.isFinite(end) ? Math.round((end - now) / DAY) : 1;
  return Math.min(max, Math.max(1, days));
}
