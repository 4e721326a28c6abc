'use strict';
// What the console test runs against, and what it expects to see there:
//   the mock (mock-api.js with fixture.js), or the real gameserver with its
//   admin listener on loopback in a temp folder, seeded with a synthetic game,
//   whose expected numbers come from SQL run straight on its SQLite file.
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { StartMock, OPERATORS } = require('./mock-api');

const PACKAGE_ID = 'com.zendrik.onelinepuzzle';
const Sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function MockTarget(webRoot) {
  const mock = await StartMock(webRoot);
  const data = mock.data;
  const recordDays = (from, to) => data.overview.days.filter((d) => d.day >= from && d.day <= to).map((d) => ({ day: d.day, active: d.active, level: d.records.level, ad: d.records.ad }));
  return {
    name: 'mock',
    adminUrl: mock.adminUrl,
    publicUrl: mock.publicUrl,
    packageId: PACKAGE_ID,
    admin: { name: 'admin', password: OPERATORS.admin[0] },
    viewer: { name: 'viewer', password: OPERATORS.viewer[0] },
    editor: { name: 'editor', password: OPERATORS.editor[0] },
    configKey: 'hint_price',
    // A key holds letters, digits and . _ - only.
    invalidConfigKey: 'bad key with spaces',
    expect: {
      days: recordDays,
      started: (chapter, level) => data.chapters[chapter][level - 1].started,
      shows: (format) => (data.ads.totals.find((t) => t.format === format) || { shows: 0 }).shows,
      lifetimeSize: (board) => data.scores[board].length,
      topScore: (board) => Math.max(...data.scores[board].map((s) => s.score)),
      searchCount: (prefix) => data.players.filter((p) => p.name.toLowerCase().startsWith(prefix.toLowerCase())).length,
      sessions: (id) => new Set(data.records[id].map((r) => JSON.parse(r.body).sessionId)).size,
      records: (id) => data.records[id].length,
      playerExists: (id) => data.players.some((p) => p.id === id),
      // The player with the most records (paged), another to search for and to delete.
      busyPlayer: () => 1,
      namePrefix: () => 'ad',
      victim: () => 7,
      markupName: () => ({ id: 12, name: 'Kit <b>&amp;' }),
    },
    stop: () => mock.stop(),
  };
}

function FreePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function Run(file, args) {
  const run = spawnSync(file, args, { encoding: 'utf8', timeout: 120000 });
  if (run.status !== 0) throw new Error(`${path.basename(file)} ${args.join(' ')} failed (${run.status}):\n${run.stdout}${run.stderr}`);
  return run.stdout;
}

// What this build lacks of the console's server side (empty when nothing):
// the admin listener, and the operator tool's commands the fixture needs.
function MissingConsole(buildDir) {
  const gameserver = path.join(buildDir, 'server', 'gameserver');
  const admin = path.join(buildDir, 'server', 'gameserver-admin');
  if (!fs.existsSync(gameserver) || !fs.existsSync(admin)) return `no ${gameserver} or ${admin}`;
  const help = (file) => {
    const run = spawnSync(file, ['--help'], { encoding: 'utf8' });
    return `${run.stdout}${run.stderr}`;
  };
  const missing = [];
  if (!/--admin-listen/.test(help(gameserver))) missing.push('gameserver --admin-listen');
  const tool = help(admin);
  for (const command of ['create-operator', 'seed-synthetic']) if (!new RegExp(`\\b${command}\\b`).test(tool)) missing.push(`gameserver-admin ${command}`);
  return missing.join(', ');
}

async function StartGameserver(gameserver, dataDir, config, adminPort) {
  const portFile = path.join(dataDir, 'port');
  fs.rmSync(portFile, { force: true });
  const log = fs.openSync(path.join(dataDir, 'gameserver.log'), 'a');
  const child = spawn(gameserver, ['--config', config, '--listen', '127.0.0.1', '--port', '0', '--port-file', portFile, '--data-dir', dataDir,
    '--no-access-log', '--admin-listen', `127.0.0.1:${adminPort}`], { stdio: ['ignore', log, log] });
  const exited = new Promise((r) => child.once('exit', r));
  const stop = async () => {
    child.kill('SIGTERM');
    await Promise.race([exited, Sleep(5000)]);
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  };
  for (let i = 0; i < 200 && !fs.existsSync(portFile) && child.exitCode === null; ++i) await Sleep(50);
  if (!fs.existsSync(portFile)) {
    await stop();
    throw new Error(`gameserver did not start:\n${fs.readFileSync(path.join(dataDir, 'gameserver.log'), 'utf8')}`);
  }
  return { port: Number(fs.readFileSync(portFile, 'utf8').trim()), stop };
}

// The one-time password create-operator prints: the last word it prints.
function PasswordOf(output) {
  const words = output.trim().split(/\s+/);
  return words[words.length - 1];
}

// The seeded game on its SQLite file: one player's name is given markup (the
// page must show it as text), then every expected number is counted by SQL.
function SeededGame(dbFile) {
  const sql = (query, ...params) => {
    // Parameters are numbers or plain texts of ours, quoted here.
    let k = 0;
    const text = query.replace(/\?/g, () => {
      const v = params[k++];
      return typeof v === 'number' ? String(v) : `'${String(v).replace(/'/g, "''")}'`;
    });
    const run = spawnSync('sqlite3', ['-json', dbFile, text], { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`sqlite3 failed on ${text}: ${run.stderr}`);
    return run.stdout.trim() ? JSON.parse(run.stdout) : [];
  };
  const one = (query, ...params) => Object.values(sql(query, ...params)[0] || { v: 0 })[0];
  const gameId = one('SELECT id FROM games WHERE package_id = ?', PACKAGE_ID);
  // A name the page must show as text, never as markup.
  const markupId = one('SELECT MAX(id) FROM players WHERE game_id = ?', gameId);
  sql('UPDATE players SET name = ? WHERE id = ?', 'Kit <b>&amp;', markupId);
  // A record's day: its eventAt when within [receivedAt - 30 days, receivedAt + 1 day], else receivedAt's.
  const RECORD_DAYS = `WITH r AS (SELECT player_id, channel, body, received_at * 1000 AS recv, CAST(json_extract(body, '$.eventAt') AS INTEGER) AS ev
      FROM event_records WHERE game_id = ${gameId} AND valid = 1)
    SELECT player_id, channel, body, date((CASE WHEN ev BETWEEN recv - 2592000000 AND recv + 86400000 THEN ev ELSE recv END) / 1000, 'unixepoch') AS day FROM r`;
  return {
    days: (from, to) => sql(`SELECT day, COUNT(DISTINCT player_id) AS active, SUM(channel = 'level') AS level, SUM(channel = 'ad') AS ad
      FROM (${RECORD_DAYS}) WHERE day BETWEEN ? AND ? GROUP BY day ORDER BY day`, from, to),
    started: (chapter, level) => one(`SELECT COUNT(DISTINCT player_id) FROM event_records WHERE game_id = ? AND valid = 1 AND channel = 'level'
      AND json_extract(body, '$.data.result') = 'START_LEVEL' AND json_extract(body, '$.data.level') = ? AND COALESCE(json_extract(body, '$.data.chapter'), ?) = ?`, gameId, level, chapter, chapter),
    shows: (format, from, to) => one(`SELECT COUNT(*) FROM (${RECORD_DAYS}) WHERE channel = 'ad' AND json_extract(body, '$.state') = 'show' AND json_extract(body, '$.adType') = ? AND day BETWEEN ? AND ?`, format, from, to),
    lifetimeSize: (board) => one("SELECT COUNT(*) FROM scores WHERE game_id = ? AND board = ? AND bucket = 'lifetime'", gameId, board),
    // Scores sent without a class are stored under the storage's no-class key.
    topScore: (board) => one("SELECT MAX(score) FROM scores WHERE game_id = ? AND board = ? AND bucket = 'lifetime' AND class_key = -1099511627776", gameId, board),
    searchCount: (prefix) => one('SELECT COUNT(*) FROM players WHERE game_id = ? AND lower(name) LIKE ?', gameId, `${prefix.toLowerCase()}%`),
    sessions: (id) => one("SELECT COUNT(DISTINCT json_extract(body, '$.sessionId')) FROM event_records WHERE game_id = ? AND player_id = ? AND valid = 1", gameId, id),
    records: (id) => one('SELECT COUNT(*) FROM event_records WHERE game_id = ? AND player_id = ?', gameId, id),
    playerExists: (id) => one('SELECT COUNT(*) FROM players WHERE game_id = ? AND id = ?', gameId, id) > 0,
    busyPlayer: () => one('SELECT player_id FROM event_records WHERE game_id = ? GROUP BY player_id ORDER BY COUNT(*) DESC, player_id LIMIT 1', gameId),
    namePrefix: () => String(one('SELECT name FROM players WHERE game_id = ? AND id <> ? ORDER BY id LIMIT 1', gameId, markupId)).slice(0, 2),
    victim: () => one(`SELECT MIN(id) FROM players WHERE game_id = ? AND id <> ? AND id <> (SELECT player_id FROM event_records WHERE game_id = ?
      GROUP BY player_id ORDER BY COUNT(*) DESC, player_id LIMIT 1)`, gameId, markupId, gameId),
    markupName: () => ({ id: markupId, name: 'Kit <b>&amp;' }),
  };
}

async function RealTarget(buildDir) {
  const gameserver = path.join(buildDir, 'server', 'gameserver');
  const admin = path.join(buildDir, 'server', 'gameserver-admin');
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'console-test-'));
  const config = path.join(dataDir, 'gameserver.json');
  fs.writeFileSync(config, JSON.stringify({ games: [{ packageId: PACKAGE_ID, boards: [1], remoteConfig: { enable_server_analytics: 'true', hint_price: '3' } }] }));
  const adminPort = await FreePort();
  // A first start provisions the game from the configuration; the fixture
  // and the operators go in while no server runs.
  await (await StartGameserver(gameserver, dataDir, config, adminPort)).stop();
  const tool = (...args) => Run(admin, ['--data-dir', dataDir, ...args]);
  tool('seed-synthetic', '--game', PACKAGE_ID, '--players', '40', '--days', '10', '--seed', '7');
  const adminPassword = PasswordOf(tool('create-operator', 'root', '--role', 'admin'));
  const viewerPassword = PasswordOf(tool('create-operator', 'watcher', '--role', 'viewer'));
  const editorPassword = PasswordOf(tool('create-operator', 'writer', '--role', 'editor'));
  const db = fs.readdirSync(dataDir).find((f) => /\.(db|sqlite3?)$/.test(f));
  if (!db) throw new Error(`no SQLite file in ${dataDir}`);
  const expect = SeededGame(path.join(dataDir, db));
  const server = await StartGameserver(gameserver, dataDir, config, adminPort);
  return {
    name: 'gameserver',
    adminUrl: `http://127.0.0.1:${adminPort}`,
    publicUrl: `http://127.0.0.1:${server.port}`,
    packageId: PACKAGE_ID,
    admin: { name: 'root', password: adminPassword },
    viewer: { name: 'watcher', password: viewerPassword },
    editor: { name: 'writer', password: editorPassword },
    configKey: 'hint_price',
    invalidConfigKey: 'bad key with spaces',
    expect,
    stop: async () => {
      await server.stop();
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

module.exports = { MockTarget, RealTarget, MissingConsole, SeededGame, PACKAGE_ID };
