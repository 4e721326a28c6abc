'use strict';
// Debian's Chromium, headless, on a fresh profile, launched by playwright-core
// (never a browser of its own). The tests talk to the page through a
// DevTools-protocol session, as `client.Domain.method(params)` and
// `client.Domain.event(handler)`; `client.Domain.event()` without a handler
// resolves with the next such event.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const START_TIMEOUT_MS = 30000;

// The page's size: the portrait frame at one device pixel per frame pixel.
const VIEWPORT = { width: 720, height: 1280, deviceScaleFactor: 1 };

// The browser on PATH (or GAME_CHROMIUM): users' browsers live elsewhere than Debian's.
function ChromiumPath() {
  if (process.env.GAME_CHROMIUM) return process.env.GAME_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (dir && fs.existsSync(file)) return file;
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium), nor GAME_CHROMIUM');
}

// Quiet on a closed network, and timers at full rate without a focused window.
const ARGS = [
  '--use-gl=swiftshader',
  '--enable-unsafe-swiftshader',
  '--disable-quic',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-background-timer-throttling',
  '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows',
];

function Client(session) {
  return new Proxy({}, {
    get(_, domain) {
      return new Proxy({}, {
        get(__, name) {
          return (arg) => {
            const method = `${domain}.${name}`;
            if (typeof arg === 'function') {
              session.on(method, arg);
              return undefined;
            }
            // Page.loadEventFired() and the like: the next such event.
            if (arg === undefined && name.endsWith('Fired')) return new Promise((resolve) => session.once(method, resolve));
            return session.send(method, arg || {});
          };
        },
      });
    },
  });
}

// Launches the browser; resolves to { client, page, context, close(), kill(), log() }
// with the page's viewport set and touch enabled; `contextOptions` go to playwright's context.
async function Launch(contextOptions = {}) {
  const log = [];
  // A persistent profile of its own (an incognito context is never installable), removed at close.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web-test-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: ChromiumPath(),
    headless: true,
    args: ARGS,
    timeout: START_TIMEOUT_MS,
    viewport: { width: VIEWPORT.width, height: VIEWPORT.height },
    deviceScaleFactor: VIEWPORT.deviceScaleFactor,
    hasTouch: true,
    ...contextOptions,
  });
  const page = context.pages()[0] || (await context.newPage());
  page.on('crash', () => log.push('the page crashed'));
  const session = await context.newCDPSession(page);
  const client = Client(session);
  await client.Page.enable();
  await client.Runtime.enable();
  let closed = false;
  const close = async () => {
    if (closed) return;
    closed = true;
    await Promise.race([context.close(), new Promise((r) => setTimeout(r, 10000))]).catch(() => {});
    try {
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (e) {
      console.error(`could not remove the browser profile ${profile}: ${e.message}`);
    }
  };
  // For a watchdog about to exit the process: playwright's child goes with the process.
  const kill = () => {
    context.close().catch(() => {});
  };
  return { client, page, context, close, kill, log: () => log.join('\n') };
}

module.exports = { Launch, VIEWPORT, ChromiumPath };
