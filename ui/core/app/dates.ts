// The interface's one way to read and show a moment: values as the service and the files give them (ISO
// text, milliseconds, a Date or a Dayjs) read once, shown in dayjs patterns, and the UTC stamps of names
// written to disk. A missing or unreadable value shows the caller's fallback, never "Invalid Date".
import dayjs, { type Dayjs } from 'dayjs';

/** Date and time as the Chinese locale writes them: "2026/3/10 09:05:09". */
export const ZH_DATE_TIME = 'YYYY/M/D HH:mm:ss';
/** The date alone as the Chinese locale writes it: "2026/3/10". */
export const ZH_DATE = 'YYYY/M/D';

/**
 * The moment a value names (text, milliseconds, a Date or a Dayjs), or null when it is missing or
 * unreadable. Text with a zone (what the service sends) is that moment; text without one is local time, a
 * date alone that day's local midnight.
 */
export function readDate(value: unknown): Dayjs | null {
  let d: Dayjs;
  if (dayjs.isDayjs(value)) d = value;
  else if ((typeof value === 'string' && value !== '') || typeof value === 'number' || value instanceof Date)
    d = dayjs(value);
  else return null;
  return d.isValid() ? d : null;
}

/** The value in a dayjs pattern ("YYYY-MM-DD HH:mm", ZH_DATE_TIME …), or `fallback` without a readable one. */
export function formatDate(value: unknown, pattern: string, fallback = ''): string {
  const d = readDate(value);
  return d ? d.format(pattern) : fallback;
}

/** "20260310091509": the moment's UTC date and time as digits, the stamp in names written to disk. */
export const utcStamp = (at: Date = new Date()) => at.toISOString().replace(/\D/g, '').slice(0, 14);

/** "2026-03-10": the moment's UTC date. */
export const utcDay = (at: Date = new Date()) => at.toISOString().slice(0, 10);
