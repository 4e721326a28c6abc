'use strict';
// Debian's Chromium, headless, on a fresh profile in a temporary folder,
// driven through the DevTools protocol (chrome-remote-interface).
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const CDP = require('chrome-remote-interface');

const CHROMIUM = process.env.GAME_CHROMIUM || '/usr/bin/chromium';
const START_TIMEOUT_MS = 30000;

// The page's size: the portrait frame at one device pixel per frame pixel.
const VIEWPORT = { width: 720, height: 1280, deviceScaleFactor: 1 };

function Flags(profile) {
  return [
    '--headless=new',
    '--no-sandbox',
    '--use-gl=swiftshader',
    '--enable-unsafe-swiftshader',
    `--user-data-dir=${profile}`,
    '--remote-debugging-address=127.0.0.1',
    '--remote-debugging-port=0',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-extensions',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    // Timers and frames at full rate although no window is focused.
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    `--window-size=${VIEWPORT.width},${VIEWPORT.height}`,
    'about:blank',
  ];
}

// Launches the browser; resolves to { client, close(), log() } with the
// first page attached and its viewport set.
async function Launch() {
  if (!fs.existsSync(CHROMIUM)) throw new Error(`no browser at ${CHROMIUM} (apt-get install chromium)`);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web-test-chromium-'));
  // A process group of its own, so its helper processes go with it.
  const child = spawn(CHROMIUM, Flags(profile), { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  const exited = new Promise((r) => child.once('exit', r));
  const killGroup = () => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch (e) {
      // The group is gone already.
    }
  };
  let stderr = '';
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`chromium did not start within ${START_TIMEOUT_MS} ms:\n${stderr}`)), START_TIMEOUT_MS);
    child.stderr.on('data', (chunk) => {
      stderr += chunk.toString();
      const found = /DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)\//.exec(stderr);
      if (found) {
        clearTimeout(timer);
        resolve(Number(found[1]));
      }
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`chromium exited at start (${code ?? signal}):\n${stderr}`));
    });
  });
  const targets = await CDP.List({ host: '127.0.0.1', port });
  const page = targets.find((t) => t.type === 'page');
  const client = await CDP({ host: '127.0.0.1', port, target: page || undefined });
  await client.Page.enable();
  await client.Runtime.enable();
  await client.Emulation.setDeviceMetricsOverride({ ...VIEWPORT, mobile: false });
  await client.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 1 });
  let closed = false;
  const close = async () => {
    if (closed) return;
    closed = true;
    try {
      await Promise.race([client.Browser.close(), new Promise((r) => setTimeout(r, 3000))]);
    } catch (e) {
      // Already gone: the kill below makes sure.
    }
    try {
      await client.close();
    } catch (e) {
      // The socket went with the browser.
    }
    // A clean exit first (the profile's files closed), then nothing left of the group.
    await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
    killGroup();
    await Promise.race([exited, new Promise((r) => setTimeout(r, 2000))]);
    try {
      // Helper processes may still be closing files in it.
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (e) {
      console.error(`could not remove the browser profile ${profile}: ${e.message}`);
    }
  };
  // For a watchdog about to exit the process: no waiting.
  const kill = killGroup;
  return { client, close, kill, log: () => stderr };
}

module.exports = { Launch, VIEWPORT };
