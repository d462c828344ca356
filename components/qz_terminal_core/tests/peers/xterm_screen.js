// Feeds byte streams to the headless xterm.js terminal and prints its screens.
// Input (stdin): JSON [{cols, rows, data: base64, resize: [cols, rows] | null}].
// Output (stdout): JSON [[row text, ...], ...], trailing blanks of rows trimmed.
'use strict';
const path = require('path');
const modules = process.argv[2];
const { Terminal } = require(path.join(modules, '@xterm/headless'));

function screen(term) {
  const buffer = term.buffer.active;
  const rows = [];
  for (let y = 0; y < term.rows; y++) {
    const line = buffer.getLine(buffer.viewportY + y);
    rows.push(line ? line.translateToString(true) : '');
  }
  return rows;
}

function run(c) {
  return new Promise((resolve) => {
    const term = new Terminal({ cols: c.cols, rows: c.rows, allowProposedApi: true, scrollback: 1000 });
    term.write(Buffer.from(c.data, 'base64'), () => {
      if (c.resize) {
        term.resize(c.resize[0], c.resize[1]);
        // Reflow happens on the next write.
        term.write('', () => resolve(screen(term)));
      } else {
        resolve(screen(term));
      }
    });
  });
}

let input = '';
process.stdin.on('data', (d) => (input += d));
process.stdin.on('end', async () => {
  const cases = JSON.parse(input);
  const out = [];
  for (const c of cases) out.push(await run(c));
  process.stdout.write(JSON.stringify(out));
});
