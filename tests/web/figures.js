'use strict';
// Figures of the web build, printed as a Markdown table and written as JSON:
//   - transfer size: every file one page load fetches, raw and
//     gzip-compressed, and the bytes nginx sent (the build's .gz copies);
//   - time to the first frame from a local server (fresh browser profile,
//     from navigation start to the first animation frame after the game's
//     first step), several runs;
//   - frame time per level mode in headless Chromium: the first main-line
//     level of each mode, idle and while the planner's touches play it:
//     the main-thread time of the game's animation-frame callback (its
//     fixed steps and the draw calls), the game step alone (input step to
//     the end of rendering, the page hook's measure), and the interval
//     between animation frames.
// Usage: node figures.js <build-web folder> [out.json]  (through run.sh)
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Serve } = require('./lib/nginx');
const { Launch } = require('./lib/browser');
const { GamePage, Sleep } = require('./lib/game-page');

const LOAD_RUNS = Number(process.env.GAME_WEB_FIGURE_RUNS || 3);
const IDLE_SECONDS = 3;
const LEVELS_DIR = path.join(__dirname, '..', '..', 'content', 'resources', 'levels');
const MODES = ['Draw', 'Drag', 'Delete', 'Search', 'Xray'];
// The success sequence after a win, with room: the game opens the next level after it.
const WIN_SEQUENCE_MS = 15000;
// A level opened stays set up this long before it is measured.
const STABLE_MS = 1000;
const OPEN_ATTEMPTS = 3;

const [buildWeb, outFile] = process.argv.slice(2);
if (!buildWeb) {
  console.error('usage: node figures.js <build-web folder> [out.json]');
  process.exit(2);
}

function MiB(bytes) {
  return (bytes / (1024 * 1024)).toFixed(2);
}

function Quantile(values, q) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function Stats(values) {
  return { count: values.length, median: Quantile(values, 0.5), p95: Quantile(values, 0.95), max: values.length ? Math.max(...values) : NaN };
}

// Raw and gzip sizes of the files one page load fetched, with what the server sent.
function TransferSizes(served) {
  // Only the build's files: a 404 (the browser's favicon probe) is no part of the download.
  // Each file once: the service worker fetches the build again to cache it,
  // which a server's HTTP caching would answer without sending the bytes.
  const once = served.filter(({ name }, i) => served.findIndex((r) => r.name === name) === i);
  const rows = once.filter(({ name }) => fs.existsSync(path.join(buildWeb, name))).map(({ name, bytes }) => {
    const body = fs.readFileSync(path.join(buildWeb, name));
    return { name, raw: body.length, gzip6: zlib.gzipSync(body, { level: 6 }).length, gzip9: zlib.gzipSync(body, { level: 9 }).length, sent: bytes };
  });
  const total = rows.reduce((t, r) => ({ raw: t.raw + r.raw, gzip6: t.gzip6 + r.gzip6, gzip9: t.gzip9 + r.gzip9, sent: t.sent + r.sent }),
    { raw: 0, gzip6: 0, gzip9: 0, sent: 0 });
  return { files: rows, total };
}

// The first main-line level of each mode, from the level templates.
function LevelPerMode() {
  const found = {};
  for (let n = 1; n <= 600 && Object.keys(found).length < MODES.length; ++n) {
    const file = path.join(LEVELS_DIR, `Level${n}.json`);
    if (!fs.existsSync(file)) continue;
    const mode = (/"mode":\s*"([A-Za-z]+)"/.exec(fs.readFileSync(file, 'utf8')) || [])[1];
    if (mode && MODES.includes(mode) && !found[mode]) found[mode] = n;
  }
  return found;
}

// Times every animation-frame callback the page registers (the game's frame
// loop among them), before any script of the page runs.
const CALLBACK_TIMER = `(() => {
  const raf = window.requestAnimationFrame.bind(window);
  window.__untimedRaf = raf;  // the measuring scripts' own frames stay out of the figures
  window.__callbackMs = [];
  window.requestAnimationFrame = (callback) => raf((time) => {
    const start = performance.now();
    try { callback(time); } finally {
      if (window.__timing) window.__callbackMs.push(performance.now() - start);
    }
  });
})();`;

// The first frame: the first animation frame after the game's first step.
// Level 1: the planner has touches for it (its set-up is done), checked
// every 50 ms (planning is not free).
const FIRST_FRAME_PROBE = `(() => {
  const tick = () => {
    try {
      if (window.Module && Module.gameHook && Module.gameHook.ready()) {
        const c = Module.gameHook.clock();
        if (c && c.frames > 0) { window.__firstFrameMs = performance.now(); return; }
      }
    } catch (e) {}
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const level = setInterval(() => {
    try {
      if (window.__firstFrameMs === undefined) return;
      const p = Module.gameHook.gestures(0);
      if (p && p.level === 1 && p.gestures && p.gestures.length > 0) { window.__levelOneMs = performance.now(); clearInterval(level); }
    } catch (e) {}
  }, 50);
})();`;

// The phone's link of the figures: 20 Mbit/s down, 40 ms latency (DevTools
// network emulation; upload at the same rate, the page sends little).
const LINK = { offline: false, latency: 40, downloadThroughput: (20e6 / 8), uploadThroughput: (20e6 / 8) };

async function FirstFrame(server, link) {
  const browser = await Launch();
  try {
    const page = new GamePage(browser.client);
    await browser.client.Network.enable();
    await browser.client.Network.setCacheDisabled({ cacheDisabled: true });
    if (link) await browser.client.Network.emulateNetworkConditions(link);
    await browser.client.Page.addScriptToEvaluateOnNewDocument({ source: FIRST_FRAME_PROBE });
    server.takeServed();
    await page.Open(server.url + 'index.html');
    const ms = await page.WaitFor('the first frame', () => page.Evaluate('window.__firstFrameMs'), { timeoutMs: 120000, everyMs: 20 });
    const levelOneMs = await page.WaitFor('level 1 set up', () => page.Evaluate('window.__levelOneMs'), { timeoutMs: 60000, everyMs: 20 });
    await Sleep(500);
    return { ms, levelOneMs, served: server.takeServed() };
  } finally {
    await browser.close();
  }
}

// rAF intervals over `seconds` in the page, and the hook's step times over the same frames.
async function Measure(page, seconds, during) {
  await page.Hook('stepTimes()');
  await page.Evaluate(`(() => {
    window.__callbackMs = []; window.__timing = true;
    window.__intervals = []; let last = performance.now(); window.__measuring = true;
    const raf = window.__untimedRaf || requestAnimationFrame;
    const tick = (now) => { window.__intervals.push(now - last); last = now; if (window.__measuring) raf(tick); };
    raf(tick);
  })()`);
  const started = Date.now();
  if (during) await during();
  const left = seconds * 1000 - (Date.now() - started);
  if (left > 0) await Sleep(left);
  const intervals = await page.Evaluate('(window.__measuring = false, window.__intervals.slice(1))');
  const callbacks = await page.Evaluate('(window.__timing = false, window.__callbackMs)');
  const steps = await page.Hook('stepTimes()');
  return { callback: Stats(callbacks), step: Stats(steps), interval: Stats(intervals) };
}

// The level the game has set up (the planner has touches for it), or null.
async function LevelSetUp(page) {
  const p = await page.Hook('gestures(0)');
  return p && p.gestures && p.gestures.length > 0 ? p : null;
}

// After a won level the game plays its success sequence and then opens the
// next level by itself; a level opened before that would be replaced. Waits
// until the game has set up a level other than the one won (or, when it
// does not move on, for the sequence's time).
async function SettledAfterWin(page, won) {
  await page.WaitFor(`the game's own move after level ${won}`, async () => {
    const p = await LevelSetUp(page);
    return p && p.level !== won;
  }, { timeoutMs: WIN_SEQUENCE_MS }).catch(() => null);
}

// Opens `level` and waits for its own set-up, which must then stay for a
// moment (no move of the game's replaced it); opened again when it did not.
async function OpenLevel(page, level) {
  for (let attempt = 1; ; ++attempt) {
    const opened = await page.Hook(`openLevel("Max", ${level})`);
    if (opened !== true) throw new Error(`cannot open level ${level}: ${JSON.stringify(opened)}`);
    const plan = await page.WaitFor(`level ${level} set up`, async () => {
      const p = await LevelSetUp(page);
      return p && p.level === level && p;
    }, { timeoutMs: 60000, describe: async () => JSON.stringify(await page.Hook('gestures(0)')).slice(0, 300) });
    await Sleep(STABLE_MS);
    const still = await LevelSetUp(page);
    if (still && still.level === level) return plan;
    if (attempt >= OPEN_ATTEMPTS) throw new Error(`level ${level} was replaced by ${JSON.stringify(still && still.level)} after its set-up, ${attempt} times`);
    console.error(`level ${level} was replaced by level ${still && still.level} after its set-up; opening it again`);
  }
}

async function FrameTimes(server) {
  const levels = LevelPerMode();
  const browser = await Launch();
  const results = [];
  try {
    const page = new GamePage(browser.client);
    await browser.client.Page.addScriptToEvaluateOnNewDocument({ source: CALLBACK_TIMER });
    await page.Open(server.url + 'index.html');
    await page.WaitFor('the first level', async () => {
      const s = await page.State();
      return s && s.scene === 'GamePlay';
    }, { timeoutMs: 120000 });
    let played = null;  // the level last played: its win moves the game on by itself
    for (const mode of MODES) {
      const level = levels[mode];
      if (!level) continue;
      if (played !== null) await SettledAfterWin(page, played);
      const plan = await OpenLevel(page, level);
      if (plan.mode !== mode) console.error(`level ${level} reports mode ${plan.mode}, its template says ${mode}`);
      await Sleep(1000);  // the level's entrance settles
      const idle = await Measure(page, IDLE_SECONDS);
      const playing = await Measure(page, 0, async () => {
        for (const g of plan.gestures) await page.MouseStroke(g.frames);
      });
      results.push({ mode: plan.mode, level, idle, playing });
      played = level;
    }
  } finally {
    await browser.close();
  }
  return results;
}

async function Main() {
  const figures = {};
  const server = await Serve(buildWeb);
  try {
    figures.firstFrame = [];
    for (let i = 0; i < LOAD_RUNS; ++i) figures.firstFrame.push(await FirstFrame(server));
    figures.link = { ...LINK, runs: [] };
    for (let i = 0; i < LOAD_RUNS; ++i) figures.link.runs.push(await FirstFrame(server, LINK));
    figures.transfer = TransferSizes(figures.firstFrame[0].served);
    figures.frameTimes = await FrameTimes(server);
  } finally {
    await server.close();
  }

  const t = figures.transfer;
  console.log('| file one load fetches | raw MiB | gzip -6 MiB | gzip -9 MiB | sent (gzip) MiB |\n|---|---|---|---|---|');
  for (const r of t.files) console.log(`| ${r.name} | ${MiB(r.raw)} | ${MiB(r.gzip6)} | ${MiB(r.gzip9)} | ${MiB(r.sent)} |`);
  console.log(`| **all** | ${MiB(t.total.raw)} | ${MiB(t.total.gzip6)} | ${MiB(t.total.gzip9)} | ${MiB(t.total.sent)} |`);
  console.log(`transfer: ${(t.total.sent / 1e6).toFixed(2)} MB sent (precompressed gzip -9), ${(t.total.gzip6 / 1e6).toFixed(2)} MB at gzip -6`);
  const runs = (list, key) => `${list.map((r) => r[key].toFixed(0) + ' ms').join(', ')}; median ${Quantile(list.map((r) => r[key]), 0.5).toFixed(0)} ms`;
  console.log(`time to the first frame (fresh profile, local server): ${runs(figures.firstFrame, 'ms')}`);
  console.log(`time to level 1 set up (fresh profile, local server): ${runs(figures.firstFrame, 'levelOneMs')}`);
  const link = `${(LINK.downloadThroughput * 8 / 1e6).toFixed(0)} Mbit/s, ${LINK.latency} ms`;
  console.log(`time to the first frame (fresh profile, emulated ${link} link): ${runs(figures.link.runs, 'ms')}`);
  console.log(`time to level 1 set up (fresh profile, emulated ${link} link): ${runs(figures.link.runs, 'levelOneMs')}`);
  console.log('\n| ms, median / p95 | frame callback idle | game step idle | frame interval idle | frame callback playing | game step playing | frame interval playing |');
  console.log('|---|---|---|---|---|---|---|');
  const f = (s) => `${s.median.toFixed(2)} / ${s.p95.toFixed(2)}`;
  for (const r of figures.frameTimes)
    console.log(`| ${r.mode} (level ${r.level}) | ${f(r.idle.callback)} | ${f(r.idle.step)} | ${f(r.idle.interval)} | ` +
      `${f(r.playing.callback)} | ${f(r.playing.step)} | ${f(r.playing.interval)} |`);
  if (outFile) fs.writeFileSync(outFile, JSON.stringify(figures, null, 2) + '\n');
}

Main().then(() => process.exit(0), (e) => {
  console.error(`web figures FAILED: ${e.stack || e}`);
  process.exit(1);
});
