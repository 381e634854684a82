// Loaded before anything that brings React in (see window-immediate.ts).
import { installWindowImmediate } from './window-immediate';

if (typeof window !== 'undefined') installWindowImmediate(window);
