// A stand-in for the maker's support service on 127.0.0.1, for the end-to-end
// run: answers each report by its description ("ticket", "busy", "bad email"),
// logs what it saw, and writes its port to the file named by its first argument.
//   node support-server.mjs PORT-FILE REQUESTS.log
import { appendFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';

const [portFile, requestLog] = process.argv.slice(2);
const answers = {
  ticket: [201, { ok: true, ticket: 'QL-2048' }],
  busy: [429, { code: 'slow_down' }],
  'bad email': [400, { issues: [{ field: 'email', message: 'invalid' }] }],
};

const server = http.createServer((req, res) => {
  let text = '';
  req.on('data', (c) => (text += c));
  req.on('end', () => {
    let description = '?';
    try {
      description = JSON.parse(text).description;
    } catch {
      // Logged as "?".
    }
    const [status, body] = answers[description] ?? [404, {}];
    appendFileSync(requestLog, `${req.method} ${req.url} ${description} ${status}\n`);
    res.writeHead(status, { 'content-type': 'application/json' });
    res.end(JSON.stringify(body));
  });
});
server.listen(0, '127.0.0.1', () => writeFileSync(portFile, String(server.address().port)));
process.on('SIGTERM', () => server.close(() => process.exit(0)));
