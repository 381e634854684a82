// A build step that stops the build when a card picture of the start
// screen's home page is missing, naming it.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

export const HOME_PICTURES = ['crochet', 'knit', 'crossstitch', 'blankgrid', 'fromphoto', 'portrait', 'patternmaker'] as const;

export function missingHomePictures(folder: string): string[] {
  return HOME_PICTURES.filter((name) => !existsSync(join(folder, `${name}.webp`)));
}

export function homePictures(folder: string): Plugin {
  return {
    name: 'quillora-home-pictures',
    buildStart() {
      const missing = missingHomePictures(folder);
      if (missing.length) this.error(missing.map((name) => `Missing bundled Home image: ${name}`).join('\n'));
    },
  };
}
