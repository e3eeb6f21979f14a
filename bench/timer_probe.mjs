// A 50 ms timer in its own process, standing in for the page's event loop beside a composition: prints the
// longest gap between two ticks beyond the 50 ms asked for, in milliseconds, when it is told to stop
// (SIGTERM) or after the seconds given as its argument.
const seconds = Number(process.argv[2] || 0);
let last = performance.now();
let worst = 0;
const timer = setInterval(() => {
  const now = performance.now();
  worst = Math.max(worst, now - last - 50);
  last = now;
}, 50);
const stop = () => {
  clearInterval(timer);
  console.log(Math.max(0, worst).toFixed(1));
  process.exit(0);
};
process.on('SIGTERM', stop);
if (seconds > 0) setTimeout(stop, seconds * 1000);
