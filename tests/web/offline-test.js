'use strict';
// The web build as an installed phone game, in Debian's Chromium, headless:
//   1. served by nginx, the page has no installability errors (the DevTools
//      protocol's own check: manifest, icons, service worker);
//   2. its service worker caches every file of the build under the build's hash;
//   3. offline (the network cut for page and worker), a reload starts the game
//      from that cache, with nothing fetched from the server, and level 1 is
//      played by finger strokes to its win.
// Usage: node offline-test.js <build-web folder>
const fs = require('fs');
const path = require('path');
const { Serve } = require('./lib/nginx');
const { Launch } = require('./lib/browser');
const { GamePage } = require('./lib/game-page');
const { PlayLevel, Summary, LEVEL_KEY } = require('./lib/play');

const TOTAL_TIMEOUT_MS = 240000;
const [buildWeb] = process.argv.slice(2);
if (!buildWeb) {
  console.error('usage: node offline-test.js <build-web folder>');
  process.exit(2);
}

let step = 'start';
let browser = null;
function Step(name) {
  step = name;
  console.log(`-- ${name}`);
}

// The files the service worker caches, as sw.js lists them.
function WorkerFiles() {
  const text = fs.readFileSync(path.join(buildWeb, 'sw.js'), 'utf8');
  const list = /const FILES = (\[[\s\S]*?\]);/.exec(text);
  if (!list) throw new Error('sw.js lists no files');
  return JSON.parse(list[1]).map(([file]) => file);
}

async function LevelOneInPlay(page, timeoutMs) {
  return page.WaitFor('level 1 in play', async () => {
    const state = await page.State();
    if (state && state.scene && state.scene.startsWith('Menu')) {
      const start = await page.Hook('element("ClickButtonTapToStart")');
      if (start) await page.TouchTap(start);
      return false;
    }
    const plan = await page.Hook('gestures(0)');
    return plan && plan.level === 1 && plan.gestures.length > 0;
  }, { timeoutMs, everyMs: 200, describe: async () => Summary(await page.State()) });
}

async function Main() {
  for (const file of ['index.html', 'sw.js', 'manifest.webmanifest'])
    if (!fs.existsSync(path.join(buildWeb, file))) throw new Error(`no ${buildWeb}/${file}: build the web build first (scripts/web.sh)`);
  const server = await Serve(buildWeb);
  browser = await Launch();
  const page = new GamePage(browser.client);
  try {
    Step('installable: no installability errors');
    await page.Open(server.url + 'index.html');
    await page.WaitFor('the page hook', () => page.Hook('ready()'), { timeoutMs: 60000 });
    const controlled = await page.Evaluate('navigator.serviceWorker.ready.then(() => true)', { awaitPromise: true, timeoutMs: 60000 });
    if (!controlled) throw new Error('no service worker became ready');
    const { installabilityErrors } = await browser.client.Page.getInstallabilityErrors();
    if (installabilityErrors.length)
      throw new Error(`installability errors: ${JSON.stringify(installabilityErrors)}`);
    const manifest = await browser.client.Page.getAppManifest();
    if (manifest.errors && manifest.errors.length) throw new Error(`manifest errors: ${JSON.stringify(manifest.errors)}`);
    console.log(`   no installability errors; manifest ${manifest.url}`);

    Step("the service worker holds every file of the build");
    const files = WorkerFiles();
    const cached = await page.WaitFor('the cache filled', async () => {
      const list = await page.Evaluate(`caches.keys().then(async (names) => {
        const mine = names.filter((n) => n.startsWith('onelinepuzzle-'));
        if (mine.length !== 1) return null;
        const keys = await (await caches.open(mine[0])).keys();
        return { name: mine[0], files: keys.map((r) => new URL(r.url).pathname.replace(/^\\//, '')) };
      })`, { awaitPromise: true });
      return list && files.every((f) => list.files.includes(f)) && list;
    }, { timeoutMs: 60000 });
    console.log(`   cache ${cached.name}: ${cached.files.length} files`);
    await LevelOneInPlay(page, 60000);

    Step('offline: a reload starts the game from the cache and level 1 is won by touch');
    await browser.context.setOffline(true);
    server.takeServed();
    await page.Loaded(() => browser.client.Page.reload({}));
    await page.WaitFor('the page hook offline', () => page.Hook('ready()'), { timeoutMs: 60000 });
    await LevelOneInPlay(page, 60000);
    const won = await PlayLevel(page, (s) => s && s.settings && s.settings[LEVEL_KEY] === 2, { touch: true });
    const fetched = server.takeServed();
    if (fetched.length) throw new Error(`offline, the server still sent ${JSON.stringify(fetched)}`);
    console.log(`   won offline at game time ${won.time.toFixed(2)} s; nothing fetched from the server`);
    if (page.errors.length) throw new Error(`the page threw:\n${page.errors.join('\n')}`);
    console.log('web offline test: passed');
    return 0;
  } catch (e) {
    console.error(`web offline test FAILED at "${step}": ${e.message}`);
    console.error(`-- the page's last console lines:\n${page.ConsoleTail()}`);
    return 1;
  } finally {
    await browser.close();
    await server.close();
  }
}

const watchdog = setTimeout(() => {
  console.error(`web offline test FAILED: no result within ${TOTAL_TIMEOUT_MS / 1000} s (at "${step}")`);
  if (browser) browser.kill();
  process.exit(1);
}, TOTAL_TIMEOUT_MS);
Main().then((code) => {
  clearTimeout(watchdog);
  process.exit(code);
}, (e) => {
  console.error(`web offline test FAILED at "${step}": ${e.stack || e}`);
  if (browser) browser.kill();
  process.exit(1);
});
