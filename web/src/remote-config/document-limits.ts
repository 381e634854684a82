/** The longest signed configuration document accepted, in characters. */
export const MAX_DOCUMENT_CHARS = 131_072;
