// A small static server for the built interface on 127.0.0.1 (random port),
// sending pages with the release content security policy as the shell does.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.json': 'application/json',
  '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf', '.webp': 'image/webp', '.png': 'image/png',
};

export const RELEASE_POLICY =
  "base-uri 'self'; connect-src 'self'; default-src 'self'; font-src 'self' data:; form-action 'none'; " +
  "img-src 'self' data: blob:; object-src 'none'; script-src 'self' 'wasm-unsafe-eval'; " +
  "style-src 'self' 'unsafe-inline'; worker-src 'self' blob:";

export async function serve(root) {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const tryPaths = [path, path + '.html', join(path, 'index.html'), '/index.html'];
    for (const p of tryPaths) {
      try {
        const body = await readFile(join(root, p));
        const type = TYPES[extname(p)] ?? 'application/octet-stream';
        const headers = { 'content-type': type };
        if (type === 'text/html') headers['content-security-policy'] = RELEASE_POLICY;
        res.writeHead(200, headers).end(body);
        return;
      } catch {
        // next fallback
      }
    }
    res.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}
