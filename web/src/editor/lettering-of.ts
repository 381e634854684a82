// The lettering services the host hands an editor, or none (tests and pages without fonts).
import type { LetteringServices } from '../fonts';
import type { ToolHost } from './tools/tool-host';

export const letteringOf = (host: ToolHost): LetteringServices | null => (host.props.lettering as LetteringServices | undefined) ?? null;
