// The voice features in the page: the reading bar, its panel, the
// microphone button, Space taps and the hosts that tie them to a row view.
export { ReadingBar } from './ReadingBar';
export { useReaderState, useListenerState, HEARD_HIGHLIGHT_MS } from './state-hooks';
export { VoiceHost, isReadAloudServices } from './voice-host';
export type { ReadAloudServices, VoiceOs } from './voice-host';
export { useVoiceHost } from './use-voice-host';
export { SpaceTaps, spaceTapTarget, SPACE_TAPS_ATTRIBUTE, TAP_MS } from './space-tap';
export { rateAt, positionOf, ratePercent } from './speed';
export { ListeningButton } from './ListeningButton';
// The window's services (app-services) are imported on their own: they bring in the in-page recognizer.
