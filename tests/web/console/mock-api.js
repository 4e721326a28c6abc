'use strict';
// A stand-in for the console's side of gameserver: the page's files at
// /admin/, the admin API's routes answering from fixture.js, sessions with a
// cookie and a CSRF token, roles, and the public remote-config fetch, so the
// page can be worked on and tested without the real API.
//   node mock-api.js <console-web folder> [port]   (logs in as admin / admin-pass)
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { Build } = require('./fixture');

const OPERATORS = { admin: ['admin-pass', 'admin'], editor: ['editor-pass', 'editor'], viewer: ['viewer-pass', 'viewer'] };
const ROLE_RANK = { viewer: 0, editor: 1, admin: 2 };
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8', '.svg': 'image/svg+xml', '.png': 'image/png' };
const KEY_PATTERN = /^[A-Za-z0-9_.-]{1,64}$/;

function StartMock(webRoot, { port = 0, today = new Date() } = {}) {
  const data = Build(today);
  const sessions = new Map();
  const operators = Object.entries(OPERATORS).map(([name, [, role]]) => ({ name, role, createdAt: data.players[0].createdAt, disabled: false }));
  const audit = [];
  let auditId = 0;
  const Audit = (operator, action, game, target, oldValue, newValue, outcome = 'ok') => {
    audit.push({ id: ++auditId, at: Date.now(), operator, action, game, target, oldValue, newValue, outcome, address: '127.0.0.1' });
  };

  const Json = (res, status, body, headers = {}) => {
    res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store', ...headers });
    res.end(JSON.stringify(body));
  };
  const Fail = (status, message) => Object.assign(new Error(message), { status });

  const Static = (res, file) => {
    const full = path.join(webRoot, file);
    if (!full.startsWith(path.resolve(webRoot)) || !fs.existsSync(full) || fs.statSync(full).isDirectory()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(full)] || 'application/octet-stream', 'Content-Security-Policy': "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'; frame-ancestors 'none'", 'X-Content-Type-Options': 'nosniff' });
    fs.createReadStream(full).pipe(res);
  };

  const Player = (id) => {
    const player = data.players.find((p) => p.id === Number(id));
    if (!player) throw Fail(404, 'no such player');
    return player;
  };

  function Api(method, route, query, body, session) {
    const need = (role) => {
      if (ROLE_RANK[session.role] < ROLE_RANK[role]) throw Fail(403, `needs the ${role} role`);
    };
    const game = () => {
      if (!query.game) throw Fail(400, 'game is required');
      if (!data.games.some((g) => String(g.id) === String(query.game))) throw Fail(404, 'no such game');
      return Number(query.game);
    };
    const key = `${method} ${route}`;
    switch (key) {
      case 'GET games': return data.games;
      case 'GET overview': {
        game();
        const inRange = (d) => (!query.from || d.day >= query.from) && (!query.to || d.day <= query.to);
        return { days: data.overview.days.filter(inRange), cohorts: data.overview.cohorts.filter(inRange) };
      }
      case 'GET funnel': {
        game();
        const chapter = query.chapter || 'main';
        if (!data.chapters[chapter]) throw Fail(400, 'no such chapter');
        const stopDays = Number(query.stopDays || 7);
        // Fewer players count as stopped the longer the silence asked for.
        const levels = data.chapters[chapter].map((l) => ({ ...l, stopped: stopDays > 7 ? Math.floor(l.stopped / 2) : l.stopped }));
        return { chapter, chapters: Object.keys(data.chapters), levels };
      }
      case 'GET ads': {
        game();
        return data.ads;
      }
      case 'GET players': {
        game();
        const q = String(query.q || '').toLowerCase();
        const match = (p) => (String(p.id) === q ? 'id' : p.name.toLowerCase().startsWith(q) ? 'name' : p.deviceId.toLowerCase() === q ? 'device' : p.accountId && p.accountId.toLowerCase() === q ? 'account' : null);
        return { players: data.players.map((p) => ({ p, by: match(p) })).filter((m) => q && m.by).slice(0, Number(query.limit || 50)).map(({ p, by }) => ({ id: p.id, name: p.name, deviceId: p.deviceId, createdAt: p.createdAt, matchedBy: by })) };
      }
      case 'GET player': {
        game();
        const p = Player(query.id);
        const limit = Number(query.limit || 50);
        const all = data.records[p.id];
        const older = query.before ? all.filter((r) => r.id < Number(query.before)) : all;
        const items = older.slice(0, limit);
        const sessionIds = [...new Set(all.map((r) => JSON.parse(r.body).sessionId))];
        return {
          profile: { id: p.id, name: p.name, deviceId: p.deviceId, countryCode: p.id % 2 ? 'DE' : '', avatarUrl: '', createdAt: p.createdAt },
          device: { os: 'Android 14', model: 'Pixel 7', locale: 'en_US', screen: '1080x2400' },
          bindings: p.provider ? [{ provider: p.provider, accountId: p.accountId }] : [],
          scores: Object.entries(data.scores).flatMap(([board, rows]) => rows.filter((r) => r.playerId === p.id).map((r) => ({ board: Number(board), bucket: 'lifetime', class: 0, score: r.score, rank: 1 + rows.filter((o) => o.score > r.score).length, reachedAt: r.reachedAt }))),
          sessions: sessionIds.map((sessionId) => {
            const mine = all.filter((r) => JSON.parse(r.body).sessionId === sessionId);
            return { sessionId, firstAt: Math.min(...mine.map((r) => r.receivedAt * 1000)), lastAt: Math.max(...mine.map((r) => r.receivedAt * 1000)), records: mine.length };
          }),
          records: { items, nextBefore: older.length > limit ? items[items.length - 1].id : null },
        };
      }
      case 'GET leaderboards': game(); return { boards: data.boards.map((b) => ({ ...b, lifetimeSize: data.scores[b.board].length })) };
      case 'GET leaderboard': {
        game();
        const rows = (data.scores[query.board] || []).slice().sort((a, b) => b.score - a.score || a.reachedAt - b.reachedAt);
        if (!data.scores[query.board]) throw Fail(404, 'no such board');
        const bucket = query.bucket || 'lifetime';
        const periods = Number(query.board) === 1 ? data.periods : [];
        const shown = bucket === 'lifetime' ? rows : rows.slice(0, (periods.find((p) => p.bucket === bucket) || { size: 0 }).size);
        const ranked = shown.map((r, i) => ({ rank: i + 1, ...r }));
        const me = query.player ? ranked.find((r) => String(r.playerId) === String(query.player)) : null;
        return {
          bucket, size: ranked.length, entries: ranked.slice(0, Number(query.limit || 20)),
          buckets: [{ bucket: 'lifetime', size: rows.length, winner: rows[0] ? { playerId: rows[0].playerId, name: rows[0].name, score: rows[0].score } : null }, ...periods],
          player: me ? { rank: me.rank, score: me.score } : null,
        };
      }
      case 'GET config': game(); return { values: Object.entries(data.config).map(([k, value]) => ({ key: k, value })) };
      case 'PUT config': {
        need('editor');
        if (!KEY_PATTERN.test(body.key || '') || typeof body.value !== 'string') throw Fail(400, 'invalid key or value');
        Audit(session.name, 'config-set', body.game, body.key, data.config[body.key] ?? null, body.value);
        data.config[body.key] = body.value;
        return { key: body.key, value: body.value };
      }
      case 'DELETE config': {
        need('editor');
        if (!(query.key in data.config)) throw Fail(404, 'no such key');
        Audit(session.name, 'config-delete', Number(query.game), query.key, data.config[query.key], null);
        delete data.config[query.key];
        return {};
      }
      case 'POST player/delete': {
        need('admin');
        const p = Player(body.id);
        if (body.confirm !== `delete ${p.id}`) throw Fail(400, `confirm must be "delete ${p.id}"`);
        data.players = data.players.filter((o) => o !== p);
        for (const rows of Object.values(data.scores)) rows.splice(0, rows.length, ...rows.filter((r) => r.playerId !== p.id));
        Audit(session.name, 'player-delete', body.game, String(p.id), null, null);
        return { deleted: true };
      }
      case 'GET audit': {
        need('admin');
        const limit = Number(query.limit || 100);
        const older = audit.slice().reverse().filter((e) => !query.before || e.id < Number(query.before));
        return { entries: older.slice(0, limit), nextBefore: older.length > limit ? older[limit - 1].id : null };
      }
      case 'GET operators': need('admin'); return { operators };
      case 'POST operators': {
        need('admin');
        if (!KEY_PATTERN.test(body.name || '') || !(body.role in ROLE_RANK)) throw Fail(400, 'invalid name or role');
        if (operators.some((o) => o.name === body.name)) throw Fail(400, 'that name is taken');
        operators.push({ name: body.name, role: body.role, createdAt: Date.now(), disabled: false });
        Audit(session.name, 'operator-create', null, body.name, null, body.role);
        return { name: body.name, role: body.role, password: crypto.randomBytes(9).toString('base64url') };
      }
      case 'POST operators/role': case 'POST operators/disable': {
        need('admin');
        const o = operators.find((x) => x.name === body.name);
        if (!o) throw Fail(404, 'no such operator');
        if (route === 'operators/role') {
          if (!(body.role in ROLE_RANK)) throw Fail(400, 'invalid role');
          Audit(session.name, 'operator-role', null, o.name, o.role, body.role);
          o.role = body.role;
        } else {
          Audit(session.name, 'operator-disable', null, o.name, null, null);
          o.disabled = true;
        }
        return { name: o.name, role: o.role };
      }
      default: throw Fail(404, 'no such route');
    }
  }

  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      try {
        if (url.pathname === '/v1/config/remote') {
          Json(res, 200, data.config);
          return;
        }
        if (url.pathname === '/admin' || url.pathname === '/admin/') {
          Static(res, 'index.html');
          return;
        }
        if (!url.pathname.startsWith('/admin/api/')) {
          if (url.pathname.startsWith('/admin/')) Static(res, url.pathname.slice('/admin/'.length));
          else Json(res, 404, { error: 'not found' });
          return;
        }
        const route = url.pathname.slice('/admin/api/'.length);
        const query = Object.fromEntries(url.searchParams);
        let body = {};
        if (chunks.length) {
          try {
            body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
          } catch {
            throw Fail(400, 'body is not JSON');
          }
        }
        const token = /(?:^|;\s*)console_session=([^;]+)/.exec(req.headers.cookie || '');
        const session = token && sessions.get(token[1]);
        if (req.method === 'POST' && route === 'login') {
          const known = OPERATORS[body.name] || null;
          const op = operators.find((o) => o.name === body.name && !o.disabled);
          if (!known || !op || known[0] !== body.password) {
            Audit(String(body.name || ''), 'login-failed', null, null, null, null, 'refused');
            throw Fail(401, 'wrong name or password');
          }
          const id = crypto.randomBytes(16).toString('hex');
          const csrf = crypto.randomBytes(16).toString('hex');
          sessions.set(id, { name: op.name, role: op.role, csrf });
          Audit(op.name, 'login', null, null, null, null);
          Json(res, 200, { operator: { name: op.name, role: op.role }, csrf }, { 'Set-Cookie': `console_session=${id}; Path=/admin; HttpOnly; SameSite=Strict` });
          return;
        }
        if (!session) throw Fail(401, 'log in first');
        if (req.method !== 'GET' && req.headers['x-csrf-token'] !== session.csrf) throw Fail(403, 'missing or wrong CSRF token');
        if (route === 'session') {
          Json(res, 200, { operator: { name: session.name, role: session.role }, csrf: session.csrf });
          return;
        }
        if (route === 'logout' && req.method === 'POST') {
          sessions.delete(token[1]);
          Audit(session.name, 'logout', null, null, null, null);
          Json(res, 200, {});
          return;
        }
        if (route === 'player/export' && req.method === 'GET') {
          if (ROLE_RANK[session.role] < ROLE_RANK.admin) throw Fail(403, 'needs the admin role');
          const p = Player(query.id);
          Audit(session.name, 'player-export', Number(query.game), String(p.id), null, null);
          Json(res, 200, { player: p, records: data.records[p.id] }, { 'Content-Disposition': `attachment; filename="player-${query.game}-${p.id}.json"` });
          return;
        }
        const answer = Api(req.method, route, query, body, session);
        Json(res, 200, route === 'games' ? { games: answer } : answer);
      } catch (e) {
        Json(res, e.status || 500, { error: e.status ? e.message : `mock failed: ${e.message}` });
      }
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => {
    const address = `http://127.0.0.1:${server.address().port}`;
    resolve({ adminUrl: address, publicUrl: address, data, operators: OPERATORS, stop: () => new Promise((r) => server.close(r)) });
  }));
}

if (require.main === module) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node mock-api.js <console-web folder> [port]');
    process.exit(2);
  }
  StartMock(path.resolve(root), { port: Number(port || 0) }).then((mock) => console.log(`console mock at ${mock.adminUrl}/admin/ (admin / admin-pass)`));
}

module.exports = { StartMock, OPERATORS };
