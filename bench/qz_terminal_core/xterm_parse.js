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
// The terminal refuses writes past a large backlog, so at most 1 MB is kept
// in flight (the flow control its users are asked to apply).
const inFlightLimit = 16;
let next = 0;
let inFlight = 0;
let done = false;
const start = process.cpuUsage();
function pump() {
  while (inFlight < inFlightLimit && next < data.length) {
    const end = Math.min(next + chunk, data.length);
    const piece = data.subarray(next, end);
    next = end;
    inFlight++;
    term.write(piece, () => {
      inFlight--;
      if (next >= data.length && inFlight === 0 && !done) {
        done = true;
        const used = process.cpuUsage(start);
        process.stdout.write(String((used.user + used.system) * 1000));
      } else {
        pump();
      }
    });
  }
}
pump();
