import { describe, expect, it } from 'vitest';
import { stylesFirst } from '../../../vite.config';

const transform = (html: string) => {
  const hook = stylesFirst().transformIndexHtml as { handler: (html: string) => string };
  return hook.handler(html);
};

describe("the built page's head", () => {
  it('asks for the style sheets before the script, and leaves everything else as it was', () => {
    const built = [
      '<head>',
      '    <title>Quillora</title>',
      '    <script type="module" crossorigin src="./assets/index-a.js"></script>',
      '    <link rel="modulepreload" crossorigin href="./assets/runtime-b.js">',
      '    <link rel="stylesheet" crossorigin href="./assets/index-c.css">',
      '    <link rel="stylesheet" crossorigin href="./assets/fonts-d.css">',
      '  </head>',
    ].join('\n');
    expect(transform(built).split('\n')).toEqual([
      '<head>',
      '    <title>Quillora</title>',
      '    <link rel="stylesheet" crossorigin href="./assets/index-c.css">',
      '    <link rel="stylesheet" crossorigin href="./assets/fonts-d.css">',
      '    <script type="module" crossorigin src="./assets/index-a.js"></script>',
      '    <link rel="modulepreload" crossorigin href="./assets/runtime-b.js">',
      '  </head>',
    ]);
  });

  it.each([
    ['no style sheet', '<head><script type="module" src="./a.js"></script></head>'],
    ['no module script', '<head><link rel="stylesheet" href="./a.css"></head>'],
  ])('with %s, is left alone', (_what, html) => {
    expect(transform(html)).toBe(html);
  });
});
