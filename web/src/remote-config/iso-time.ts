// ISO 8601 date-and-time texts as the maker's documents write them
// ("2026-09-19T00:00:00.000Z", "2026-09-19T10:30+02:00"), read the same way in
// every engine rather than through Date.parse's engine-specific leniency.

const ISO_TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:\d{2})$/;

/** Milliseconds since the epoch, or null when the text is not a valid date and time with a zone. */
export function parseIsoTime(text: string): number | null {
  const m = ISO_TIME.exec(text);
  if (!m) return null;
  const [year, month, day, hour, minute] = [m[1], m[2], m[3], m[4], m[5]].map(Number);
  const second = m[6] === undefined ? 0 : Number(m[6]);
  const millis = m[7] === undefined ? 0 : Number(m[7].slice(0, 3).padEnd(3, '0'));
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return null;
  const lastOfMonth = new Date(0);
  lastOfMonth.setUTCFullYear(year, month, 0);
  const daysInMonth = lastOfMonth.getUTCDate();
  if (day > daysInMonth) return null;
  let offset = 0;
  if (m[8] !== 'Z') {
    const zoneHours = Number(m[8].slice(1, 3));
    const zoneMinutes = Number(m[8].slice(4, 6));
    if (zoneHours > 23 || zoneMinutes > 59) return null;
    offset = (m[8][0] === '-' ? -1 : 1) * (zoneHours * 60 + zoneMinutes) * 60_000;
  }
  const utc = new Date(0);
  utc.setUTCFullYear(year, month - 1, day);
  utc.setUTCHours(hour, minute, second, millis);
  return utc.getTime() - offset;
}
