// Reading rows aloud and voice commands: the reader, the listener and the
// in-page recognizer, with the choice of listen service.
export { ReadAloudReader, ECHO_WINDOW_MS, echoWords } from './reader';
export type { ReaderState, ReaderPhase, ReaderNotice, RowSource, ReaderSpeech, ReaderDeps } from './reader';
export { VoiceCommandListener, COMMAND_IDS, listenCommands } from './listener';
export type { ListenerState, ListenerPhase, ListenerDeps, CommandId } from './listener';
export { chooseListenService } from './listen-choice';
export { VoskRecognizer, inPageListenService, modelLoader } from './recognizer';
export { grammarOf, matchResult } from './command-match';
