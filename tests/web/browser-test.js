'use strict';
// The web build played in Debian's Chromium, headless, as a player would:
// build-web served on 127.0.0.1, a fresh browser profile, then
//   1. the splash, then level 1 (a first launch opens it directly);
//   2. the frame at a fixed game time, compared with the desktop build's
//      frame at the same game time;
//   3. the stroke through level 1's dots by real mouse events, the win seen
//      in the page hook's state dump (the --dump-state document);
//   4. a reload that lands in the menu with the progress kept (IndexedDB);
//   5. a touch on the menu's start button opens the next level.
// Usage: node browser-test.js <build-web folder> <desktop build folder> [output folder]
// GAME_WEB_SKIP_DESKTOP_FRAME=1 leaves out step 2 (no desktop build at hand).
const fs = require('fs');
const path = require('path');
const { Serve } = require('./lib/nginx');
const { Launch } = require('./lib/browser');
const { GamePage, Sleep } = require('./lib/game-page');
const { PlayLevel, Summary, LEVEL_KEY } = require('./lib/play');
const { pathToFileURL } = require('url');
const { PNG } = require('pngjs');
const { DesktopFrame } = require('./lib/desktop-frame');

const TOTAL_TIMEOUT_MS = 240000;
// Game time of the compared frame: level 1 is up (the splash ends at 4 s)
// and untouched.
const COMPARE_AT_SECONDS = 5.0;
// Tolerances of the comparison: the browser draws through WebGL (SwiftShader),
// the desktop through SDL's software renderer, so edges and glyphs differ slightly
// (measured: mean 0.15, 0.1 % of pixels; a missing sprite or a shifted frame is far above).
const MAX_MEAN_DIFFERENCE = 1.5;
const MAX_DIFFERING_SHARE = 0.01;
// pixelmatch's colour distance for "differs" (0..1; 0.19 is about 48 of 255
// on one channel); its anti-aliasing detection leaves edge pixels out.
const PIXEL_THRESHOLD = 0.19;
const SYNC_WAIT_MS = 3500;

const [buildWeb, desktopBuild, outArg] = process.argv.slice(2);
if (!buildWeb || !desktopBuild) {
  console.error('usage: node browser-test.js <build-web folder> <desktop build folder> [output folder]');
  process.exit(2);
}
const outDir = path.resolve(outArg || path.join(buildWeb, 'tests', 'web', 'browser-test'));

let step = 'start';
let browser = null;
function Step(name) {
  step = name;
  console.log(`-- ${name}`);
}


// The page's state dump against the desktop's --dump-state at the same game
// time: the same sections, scene and shown objects.
function CompareStates(web, desktop) {
  const keys = (o) => Object.keys(o).sort().join(', ');
  if (keys(web) !== keys(desktop)) throw new Error(`the page's state dump has the sections ${keys(web)}; --dump-state has ${keys(desktop)}`);
  if (web.scene !== desktop.scene) throw new Error(`the page shows ${web.scene}, the desktop ${desktop.scene}`);
  const missing = desktop.objects.filter((o) => !web.objects.includes(o));
  const extra = web.objects.filter((o) => !desktop.objects.includes(o));
  if (missing.length || extra.length)
    throw new Error(`the shown objects differ from the desktop's: missing ${JSON.stringify(missing.slice(0, 10))}, extra ${JSON.stringify(extra.slice(0, 10))}`);
  console.log(`   state dump: the desktop's sections, scene ${web.scene}, the same ${web.objects.length} shown objects`);
}

// Two frames of equal size: pixelmatch's share of differing pixels (and its
// difference picture), and the mean absolute difference of the colour channels.
async function Compare(aBuffer, bBuffer) {
  // pixelmatch is an ES module: imported by its resolved file (NODE_PATH is for require only).
  const { default: pixelmatch } = await import(pathToFileURL(require.resolve('pixelmatch')).href);
  const a = PNG.sync.read(aBuffer);
  const b = PNG.sync.read(bBuffer);
  if (a.width !== b.width || a.height !== b.height) return { sameSize: false, sizes: `${a.width}x${a.height} against ${b.width}x${b.height}` };
  const diff = new PNG({ width: a.width, height: a.height });
  const differing = pixelmatch(a.data, b.data, diff.data, a.width, a.height, { threshold: PIXEL_THRESHOLD });
  let sum = 0;
  for (let i = 0; i < a.data.length; i += 4) for (let c = 0; c < 3; ++c) sum += Math.abs(a.data[i + c] - b.data[i + c]);
  const pixels = a.width * a.height;
  return { sameSize: true, meanDifference: sum / (pixels * 3), differingShare: differing / pixels, diffPng: PNG.sync.write(diff) };
}

async function CompareWithDesktop(page) {
  await page.Hook(`holdAt(${COMPARE_AT_SECONDS})`);
  const clock = await page.WaitFor(`game time ${COMPARE_AT_SECONDS} s`, async () => {
    const c = await page.Hook('clock()');
    return c && c.held && c;
  }, { timeoutMs: 30000, describe: async () => JSON.stringify(await page.Hook('clock()')) });
  await page.Frames(3);  // the held frame is on the canvas
  const web = await page.Screenshot();
  const state = await page.State();
  await page.Hook('holdAt(-1)');
  fs.writeFileSync(path.join(outDir, 'web.png'), web);
  if (state.scene !== 'GamePlay') throw new Error(`at ${clock.time} s the page shows ${state.scene}, not level 1`);
  if (process.env.GAME_WEB_SKIP_DESKTOP_FRAME === '1') {
    console.log('   comparison with the desktop frame left out (GAME_WEB_SKIP_DESKTOP_FRAME=1)');
    return;
  }
  const desktop = DesktopFrame(desktopBuild, clock.time);
  fs.writeFileSync(path.join(outDir, 'desktop.png'), desktop.png);
  CompareStates(state, desktop.state);
  const result = await Compare(web, desktop.png);
  if (!result.sameSize) throw new Error(`the web frame and the desktop frame differ in size: ${result.sizes}`);
  fs.writeFileSync(path.join(outDir, 'difference.png'), result.diffPng);
  console.log(`   at game time ${clock.time.toFixed(4)} s (web frame ${clock.frames}, desktop step ${desktop.fixedDt.toFixed(6)} s): ` +
    `mean difference ${result.meanDifference.toFixed(2)} (limit ${MAX_MEAN_DIFFERENCE}), ` +
    `${(result.differingShare * 100).toFixed(2)} % of pixels differ (limit ${MAX_DIFFERING_SHARE * 100} %)`);
  if (result.meanDifference > MAX_MEAN_DIFFERENCE || result.differingShare > MAX_DIFFERING_SHARE)
    throw new Error(`the web frame differs from the desktop frame beyond the tolerance; see ${outDir}/{web,desktop,difference}.png`);
}

// Waits for the first launch after a page load; returns the scenes seen in order.
async function WatchStart(page, untilScene, timeoutMs) {
  const seen = [];
  await page.WaitFor(`the scene ${untilScene}`, async () => {
    const state = await page.State();
    if (state && state.scene && seen[seen.length - 1] !== state.scene) seen.push(state.scene);
    return state && state.scene === untilScene;
  }, { timeoutMs, everyMs: 40, describe: async () => `scenes ${seen.join(' -> ') || 'none'}; ${Summary(await page.State())}` });
  return seen;
}

async function Main() {
  fs.mkdirSync(outDir, { recursive: true });
  if (!fs.existsSync(path.join(buildWeb, 'index.html'))) throw new Error(`no ${buildWeb}/index.html: build the web build first (scripts/web.sh)`);
  const server = await Serve(buildWeb);
  browser = await Launch();
  const page = new GamePage(browser.client);
  const cleanup = async () => {
    await browser.close();
    await server.close();
  };
  try {
    Step('first launch: the splash, then level 1');
    await page.Open(server.url + 'index.html');
    await page.WaitFor('the page hook', () => page.Hook('ready()'), { timeoutMs: 60000 });
    const firstScenes = await WatchStart(page, 'GamePlay', 60000);
    if (firstScenes[0] !== 'Splash') throw new Error(`the first launch did not open on the splash: ${firstScenes.join(' -> ')}`);
    await page.WaitFor('level 1 set up', async () => {
      const plan = await page.Hook('gestures(0)');
      return plan && plan.level === 1 && plan.gestures.length > 0;
    }, { timeoutMs: 20000 });
    console.log(`   scenes ${firstScenes.join(' -> ')}`);

    Step('the frame against the desktop frame at the same game time');
    await CompareWithDesktop(page);

    Step('the stroke through the dots by mouse events, the win in the state dump');
    const wonState = await PlayLevel(page, (s) => s && s.settings && s.settings[LEVEL_KEY] === 2);
    console.log(`   won at game time ${wonState.time.toFixed(2)} s; stored ${LEVEL_KEY}=${wonState.settings[LEVEL_KEY]}`);
    for (const key of ['scene', 'time', 'frames', 'settings', 'objects'])
      if (!(key in wonState)) throw new Error(`the page's state dump has no "${key}"`);
    // Stored data is copied to IndexedDB at most 2 s after a write (and when
    // the page hides, which a reload may not wait for): past that and the copy.
    await Sleep(SYNC_WAIT_MS);

    Step('a reload lands in the menu with the progress kept');
    await page.Reload();
    await page.WaitFor('the page hook after the reload', () => page.Hook('ready()'), { timeoutMs: 60000 });
    const secondScenes = await WatchStart(page, 'Menu1', 30000);
    if (secondScenes.includes('GamePlay')) throw new Error(`the reload opened the level again: ${secondScenes.join(' -> ')}`);
    const menuState = await page.State();
    if (menuState.settings[LEVEL_KEY] !== 2)
      throw new Error(`progress lost across the reload: ${LEVEL_KEY}=${menuState.settings[LEVEL_KEY]} (settings ${JSON.stringify(menuState.settings)})`);
    console.log(`   scenes ${secondScenes.join(' -> ')}; ${LEVEL_KEY}=${menuState.settings[LEVEL_KEY]}`);

    Step("a touch on the menu's start button opens level 2");
    const start = await page.WaitFor('the start button', () => page.Hook('element("ClickButtonTapToStart")'), { timeoutMs: 10000 });
    await page.TouchTap(start);
    await page.WaitFor('level 2 in play', async () => {
      const plan = await page.Hook('gestures(0)');
      return plan && plan.level === 2;
    }, { timeoutMs: 20000, describe: async () => Summary(await page.State()) });

    if (page.errors.length) throw new Error(`the page threw:\n${page.errors.join('\n')}`);
    console.log('web browser test: passed');
  } catch (e) {
    console.error(`web browser test FAILED at "${step}": ${e.message}`);
    console.error(`-- the page's last console lines:\n${page.ConsoleTail()}`);
    await cleanup();
    return 1;
  }
  await cleanup();
  return 0;
}

const watchdog = setTimeout(() => {
  console.error(`web browser test FAILED: no result within ${TOTAL_TIMEOUT_MS / 1000} s (at "${step}")`);
  if (browser) browser.kill();
  process.exit(1);
}, TOTAL_TIMEOUT_MS);
Main().then((code) => {
  clearTimeout(watchdog);
  process.exit(code);
}, (e) => {
  console.error(`web browser test FAILED at "${step}": ${e.stack || e}`);
  if (browser) browser.kill();
  process.exit(1);
});
