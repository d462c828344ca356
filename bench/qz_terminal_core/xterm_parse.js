// Times headless xterm.js parsing a corpus file: prints the CPU time of the
// process in nanoseconds from the first write to the callback of the last.
// Usage: node xterm_parse.js <node_modules> <file> <cols> <rows>
'use strict';
const fs = require('fs');
const path = require('path');
const { Terminal } = require(path.join(process.argv[2], '@xterm/headless'));
const data = fs.readFileSync(process.argv[3]);
const term = new Terminal({
  cols: Number(process.argv[4]),
  rows: Number(process.argv[5]),
  scrollback: 10000,
  allowProposedApi: true,
});
const chunk = 64 * 1024;
const start = process.cpuUsage();
for (let i = 0; i < data.length; i += chunk) {
  const last = i + chunk >= data.length;
  term.write(data.subarray(i, Math.min(i + chunk, data.length)), last ? () => {
    const used = process.cpuUsage(start);
    process.stdout.write(String((used.user + used.system) * 1000));
  } : undefined);
}
