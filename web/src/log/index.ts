export { Log, capText, formatLine, dayFileName, LOG_FOLDER, MEMORY_LINES } from './log';
export type { LogClock, LogFields, LogLevel } from './log';
export { hideEmails, scrubLine, scrubColors } from './privacy';
export type { PrivacyContext } from './privacy';
