'use strict';
// The web build as an installed phone game, in Debian's Chromium, headless:
//   1. served by its backend (gameserver --web-root), the page has no
//      installability errors (the DevTools protocol's own check: manifest,
//      icons, service worker);
//   2. its service worker caches every file of the build under the build's hash;
//   3. a new build served in its place (another index.html, so another sw.js)
//      replaces the cache as a whole, and the next load shows the new build;
//   4. offline (the network cut for page and worker), a reload starts the game
//      from that cache, with nothing reaching the server, and level 1 is
//      played by finger strokes to its win; its gameplay records wait in the
//      page's storage;
//   5. back online, those records reach the backend's storage.
// Usage: node offline-test.js <build-web folder> <desktop build folder (its gameserver)>
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { StartServer, LevelRecords } = require('./lib/gameserver');
const { Launch } = require('./lib/browser');
const { GamePage, Sleep } = require('./lib/game-page');
const { PlayLevel, Summary, LEVEL_KEY } = require('./lib/play');

const TOTAL_TIMEOUT_MS = 240000;
// The event log sends what it holds at the latest this long after the network returns.
const RECORDS_WAIT_MS = 90000;
const [buildWeb, desktopBuild] = process.argv.slice(2);
if (!buildWeb || !desktopBuild) {
  console.error('usage: node offline-test.js <build-web folder> <desktop build folder>');
  process.exit(2);
}

let step = 'start';
let browser = null;
let cleanupRoot = () => {};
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
  // A copy of the build's served files, so that step 3 can put a new build in its place.
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'web-test-offline-root-'));
  cleanupRoot = () => fs.rmSync(root, { recursive: true, force: true });
  for (const file of [...WorkerFiles(), 'sw.js'])
    for (const suffix of ['', '.gz', '.br'])
      if (fs.existsSync(path.join(buildWeb, file + suffix))) fs.copyFileSync(path.join(buildWeb, file + suffix), path.join(root, file + suffix));
  const server = await StartServer(desktopBuild, ['--web-root', root]);
  browser = await Launch();
  const page = new GamePage(browser.client);
  try {
    Step('installable: no installability errors');
    await page.Open(server.url + '/index.html');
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

    Step('a new build served in its place replaces the cache, and the next load shows it');
    const marker = '<!-- a newer build -->';
    fs.writeFileSync(path.join(root, 'index.html'), fs.readFileSync(path.join(root, 'index.html'), 'utf8').replace('</head>', marker + '</head>'));
    for (const suffix of ['.gz', '.br']) fs.rmSync(path.join(root, 'index.html' + suffix), { force: true });
    const hash = crypto.createHash('sha256').update(fs.readFileSync(path.join(root, 'index.html'))).digest('hex');
    let worker = fs.readFileSync(path.join(root, 'sw.js'), 'utf8');
    worker = worker.replace(/\["index\.html", "[0-9a-f]+"\]/, `["index.html", "${hash}"]`).replace(/const BUILD = '[0-9a-f]+'/, "const BUILD = 'a-newer-build'");
    fs.writeFileSync(path.join(root, 'sw.js'), worker);
    for (const suffix of ['.gz', '.br']) fs.rmSync(path.join(root, 'sw.js' + suffix), { force: true });
    await page.Loaded(() => browser.client.Page.reload({}));
    const names = await page.WaitFor('the new build\'s cache alone', async () => {
      const list = await page.Evaluate("caches.keys().then((n) => n.filter((k) => k.startsWith('onelinepuzzle-')))", { awaitPromise: true });
      return list.length === 1 && list[0] === 'onelinepuzzle-a-newer-build' && list;
    }, { timeoutMs: 60000, everyMs: 500, describe: async () => JSON.stringify(await page.Evaluate(`Promise.all([caches.keys(), navigator.serviceWorker.getRegistration().then((r) => r && ['installing', 'waiting', 'active'].map((k) => r[k] && k + ':' + r[k].state))])`, { awaitPromise: true })) });
    await page.Loaded(() => browser.client.Page.reload({}));
    const shows = await page.Evaluate(`document.documentElement.outerHTML.includes(${JSON.stringify(marker)})`);
    if (!shows) throw new Error('the load after the update still shows the old build');
    console.log(`   caches ${JSON.stringify(names)}; the page is the new build`);
    await LevelOneInPlay(page, 60000);

    Step('offline: a reload starts the game from the cache and level 1 is won by touch');
    await browser.context.setOffline(true);
    await page.Loaded(() => browser.client.Page.reload({}));
    await page.WaitFor('the page hook offline', () => page.Hook('ready()'), { timeoutMs: 60000 });
    // Counted once the page is back: the online page's own records may still
    // leave as it goes (its session's end sends what it queued).
    await Sleep(1000);
    const before = LevelRecords(server);
    await LevelOneInPlay(page, 60000);
    const won = await PlayLevel(page, (s) => s && s.settings && s.settings[LEVEL_KEY] === 2, { touch: true });
    await Sleep(3000);
    const offline = LevelRecords(server);
    if (offline !== before) throw new Error(`offline, ${offline - before} gameplay record(s) still reached the server`);
    console.log(`   won offline at game time ${won.time.toFixed(2)} s; no record reached the server (${before} before)`);

    Step('back online: the records queued offline reach the backend');
    await browser.context.setOffline(false);
    const after = await page.WaitFor('the queued records in storage', async () => {
      const n = LevelRecords(server);
      return n > before && n;
    }, { timeoutMs: RECORDS_WAIT_MS, everyMs: 1000, describe: async () => `level records ${LevelRecords(server)}\n${page.ConsoleTail(15)}` });
    console.log(`   ${after - before} gameplay record(s) arrived`);

    if (page.errors.length) throw new Error(`the page threw:\n${page.errors.join('\n')}`);
    console.log('web offline test: passed');
    return 0;
  } catch (e) {
    console.error(`web offline test FAILED at "${step}": ${e.message}`);
    console.error(`-- the page's last console lines:\n${page.ConsoleTail()}`);
    return 1;
  } finally {
    await browser.close();
    await server.stop();
    cleanupRoot();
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
