'use strict';
// The backend (the desktop build's gameserver) on 127.0.0.1 in a fresh data
// folder, provisioned for the game with its event log on, and what its
// storage holds.
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Sleep } = require('./game-page');

const PACKAGE_ID = 'com.zendrik.onelinepuzzle';

// Starts it with `extraArgs`; resolves to { url, dataDir, admin, stop() }.
async function StartServer(desktopBuild, extraArgs) {
  const GAMESERVER = path.join(desktopBuild, 'server', 'gameserver');
  if (!fs.existsSync(GAMESERVER)) throw new Error(`no ${GAMESERVER}: build the desktop build first`);
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'web-test-gameserver-'));
  const config = path.join(dataDir, 'gameserver.json');
  fs.writeFileSync(config, JSON.stringify({ games: [{ packageId: PACKAGE_ID, boards: [1], remoteConfig: { enable_server_analytics: 'true' } }] }));
  const portFile = path.join(dataDir, 'port');
  const log = fs.openSync(path.join(dataDir, 'gameserver.log'), 'a');
  const child = spawn(GAMESERVER, ['--config', config, '--listen', '127.0.0.1', '--port', '0', '--port-file', portFile, '--data-dir', dataDir,
    '--no-access-log', ...extraArgs], { stdio: ['ignore', log, log] });
  const exited = new Promise((r) => child.once('exit', r));
  const stop = async () => {
    child.kill('SIGTERM');
    await Promise.race([exited, Sleep(5000)]);
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    fs.rmSync(dataDir, { recursive: true, force: true });
  };
  for (let i = 0; i < 200 && !fs.existsSync(portFile); ++i) {
    if (child.exitCode !== null) break;
    await Sleep(50);
  }
  if (!fs.existsSync(portFile)) {
    const text = fs.readFileSync(path.join(dataDir, 'gameserver.log'), 'utf8');
    await stop();
    throw new Error(`gameserver did not start:\n${text}`);
  }
  return { url: `http://127.0.0.1:${fs.readFileSync(portFile, 'utf8').trim()}`, dataDir, stop, admin: path.join(desktopBuild, 'server', 'gameserver-admin') };
}

function Sql(dataDir, query) {
  const db = fs.readdirSync(dataDir).find((f) => f.endsWith('.db') || f.endsWith('.sqlite') || f.endsWith('.sqlite3'));
  if (!db) return null;
  const run = spawnSync('sqlite3', ['-readonly', path.join(dataDir, db), query], { encoding: 'utf8' });
  return run.status === 0 ? run.stdout.trim() : null;
}

function LevelRecords(server) {
  const run = spawnSync(server.admin, ['--data-dir', server.dataDir, 'count-events', '--game', PACKAGE_ID, '--channel', 'level'], { encoding: 'utf8' });
  const count = /(\d+)/.exec(run.stdout || '');
  return run.status === 0 && count ? Number(count[1]) : 0;
}

module.exports = { StartServer, Sql, LevelRecords, PACKAGE_ID };
