'use strict';
// The web build with its backend, in Debian's Chromium, headless:
//   1. same origin: gameserver --web-root serves the build; the page takes the
//      backend from its own origin, level 1 is won by finger strokes, and the
//      player and its gameplay records are found in the backend's storage;
//   2. another origin: nginx serves the build, the page names the backend
//      with its `backend` query parameter and gameserver --cors-origin grants
//      that origin; the same is found in storage;
//   3. an origin the backend does not list gets no grant (a preflight from it
//      carries no Access-Control-Allow-Origin).
// Usage: node backend-test.js <build-web folder> <desktop build folder (its gameserver)>
const fs = require('fs');
const http = require('http');
const path = require('path');
const { Serve } = require('./lib/nginx');
const { Launch } = require('./lib/browser');
const { GamePage, Sleep } = require('./lib/game-page');
const { PlayLevel, LEVEL_KEY } = require('./lib/play');
const { StartServer, Sql, LevelRecords } = require('./lib/gameserver');

const TOTAL_TIMEOUT_MS = 280000;
// The event log sends what it holds at the latest this long after a level (ServerAnalytics).
const RECORDS_WAIT_MS = 60000;

const [buildWeb, desktopBuild] = process.argv.slice(2);
if (!buildWeb || !desktopBuild) {
  console.error('usage: node backend-test.js <build-web folder> <desktop build folder>');
  process.exit(2);
}

let step = 'start';
const cleanups = [];
function Step(name) {
  step = name;
  console.log(`-- ${name}`);
}

// Opens the page, wins level 1 by touch, then waits for the player and the
// gameplay records in the backend's storage.
async function PlayAgainst(url, server) {
  const browser = await Launch();
  cleanups.push(() => browser.close());
  const page = new GamePage(browser.client);
  try {
    await page.Open(url);
    await page.WaitFor('the page hook', () => page.Hook('ready()'), { timeoutMs: 60000 });
    await page.WaitFor('level 1 set up', async () => {
      const plan = await page.Hook('gestures(0)');
      return plan && plan.level === 1 && plan.gestures.length > 0;
    }, { timeoutMs: 60000 });
    await PlayLevel(page, (s) => s && s.settings && s.settings[LEVEL_KEY] === 2, { touch: true });
    const found = await page.WaitFor('the player and its gameplay records in storage', async () => {
      const players = Number(Sql(server.dataDir, 'SELECT COUNT(*) FROM players') || 0);
      const records = LevelRecords(server);
      return players > 0 && records > 0 && { players, records };
    }, { timeoutMs: RECORDS_WAIT_MS, everyMs: 1000, describe: async () => `players ${Sql(server.dataDir, 'SELECT COUNT(*) FROM players')}, level records ${LevelRecords(server)}\n${page.ConsoleTail(15)}` });
    console.log(`   storage: ${found.players} player(s), ${found.records} gameplay record(s)`);
    if (page.errors.length) throw new Error(`the page threw:\n${page.errors.join('\n')}`);
  } finally {
    await browser.close();
  }
}

// The headers of a preflight for registration from `origin`.
function PreflightFrom(serverUrl, origin) {
  return new Promise((resolve, reject) => {
    const req = http.request(`${serverUrl}/v3/games/players`, {
      method: 'OPTIONS',
      headers: { Origin: origin, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type, pn, p' },
    }, (res) => {
      res.resume();
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers }));
    });
    req.on('error', reject);
    req.end();
  });
}

async function Main() {
  const nginx = await Serve(buildWeb);
  cleanups.push(() => nginx.close());
  const pageOrigin = nginx.url.replace(/\/$/, '');
  const server = await StartServer(desktopBuild, ['--web-root', path.resolve(buildWeb), '--cors-origin', pageOrigin]);
  cleanups.push(() => server.stop());

  Step('same origin: served by gameserver --web-root, level 1 by touch, the player in storage');
  await PlayAgainst(`${server.url}/index.html`, server);

  Step('another origin: served by nginx, ?backend= and --cors-origin');
  const second = await StartServer(desktopBuild, ['--cors-origin', pageOrigin]);
  cleanups.push(() => second.stop());
  await PlayAgainst(`${nginx.url}index.html?backend=${encodeURIComponent(second.url)}`, second);

  Step('an origin the backend does not list gets no grant');
  const allowed = await PreflightFrom(second.url, pageOrigin);
  const refused = await PreflightFrom(second.url, 'http://127.0.0.1:1');
  if (allowed.headers['access-control-allow-origin'] !== pageOrigin) throw new Error(`the page's origin got no grant: ${JSON.stringify(allowed)}`);
  if (refused.headers['access-control-allow-origin'] !== undefined || refused.status < 400)
    throw new Error(`an unlisted origin got ${JSON.stringify(refused)}`);
  console.log(`   ${pageOrigin}: ${allowed.status} with a grant; http://127.0.0.1:1: ${refused.status}, no grant`);
  console.log('web backend test: passed');
  return 0;
}

async function Cleanup() {
  for (const f of cleanups.reverse()) await f().catch(() => {});
}
const watchdog = setTimeout(() => {
  console.error(`web backend test FAILED: no result within ${TOTAL_TIMEOUT_MS / 1000} s (at "${step}")`);
  Cleanup().finally(() => process.exit(1));
}, TOTAL_TIMEOUT_MS);
Main().then(async (code) => {
  clearTimeout(watchdog);
  await Cleanup();
  process.exit(code);
}, async (e) => {
  console.error(`web backend test FAILED at "${step}": ${e.stack || e}`);
  clearTimeout(watchdog);
  await Cleanup();
  process.exit(1);
});
