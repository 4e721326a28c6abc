'use strict';
// The mock API's fixed data: one game, 10 days ending on the given day, 12
// players, two chapters, every ad format. Counts are chosen by hand (ties, an
// empty day, a player with no records) so the page's numbers can be told apart.
const DAY_MS = 86400000;

function Days(today, count) {
  const end = Date.UTC(today.getUTCFullYear(), today.getUTCMonth(), today.getUTCDate());
  return Array.from({ length: count }, (_, i) => new Date(end - (count - 1 - i) * DAY_MS).toISOString().slice(0, 10));
}

// Per day: active, new, sessions, level and ad records. Day 6 is empty.
const DAILY = [
  [5, 5, 9, 60, 24], [6, 3, 10, 71, 30], [4, 1, 6, 40, 18], [7, 2, 12, 88, 41], [5, 0, 8, 52, 22],
  [3, 0, 4, 25, 9], [0, 0, 0, 0, 0], [6, 1, 11, 77, 35], [4, 0, 7, 44, 20], [5, 0, 9, 58, 26],
];

// Distinct players active in the 7 and 30 days ending each day.
const WEEKLY = [5, 8, 8, 10, 10, 10, 10, 11, 11, 11];
const MONTHLY = [5, 8, 9, 10, 10, 10, 10, 12, 12, 12];

const PLAYERS = [
  [1, 'Ada', 'dev-ada-01', 'google', 'g-1001'], [2, 'adam', 'dev-adam-02', null, null], [3, 'Bea', 'dev-bea-03', 'apple', 'a-2002'],
  [4, 'Cyd', 'dev-cyd-04', null, null], [5, 'Dot', 'dev-dot-05', null, null], [6, 'Eve', 'dev-eve-06', 'google', 'g-1006'],
  [7, 'Fay', 'dev-fay-07', null, null], [8, 'Gus', 'dev-gus-08', null, null], [9, 'Hal', 'dev-hal-09', null, null],
  [10, 'Ivy', 'dev-ivy-10', null, null], [11, 'Jo', 'dev-jo-11', null, null], [12, 'Kit <b>&amp;', 'dev-kit-12', null, null],
];

// Per level of the main line: started, won, passed first time, replayed, hints, skips, stopped, median s.
const MAIN_LEVELS = [
  [12, 12, 11, 3, 0, 0, 0, 21], [12, 11, 9, 4, 2, 0, 1, 34], [10, 9, 7, 2, 3, 1, 0, 48], [9, 7, 5, 1, 4, 2, 2, 61],
  [7, 6, 4, 1, 2, 1, 0, 75], [6, 4, 3, 0, 3, 1, 2, 90], [4, 3, 2, 0, 1, 0, 0, 102], [3, 2, 2, 0, 1, 1, 1, 130],
  [2, 1, 1, 0, 0, 0, 0, 155], [1, 1, 1, 0, 0, 0, 1, null],
];
const GARDEN_LEVELS = [[4, 3, 3, 1, 1, 0, 1, 40], [3, 2, 1, 0, 2, 1, 0, 66], [1, 0, 0, 0, 0, 1, 1, null]];

const ADS = { videorewarded: [30, 27, 25, 2, 22, 0.021], inter: [40, 32, 30, 4, 0, 0.008], banner: [60, 45, 44, 1, 0, 0.0015], native: [0, 0, 0, 0, 0, 0] };

function Build(today = new Date()) {
  const days = Days(today, DAILY.length);
  const overviewDays = days.map((day, i) => {
    const [active, newPlayers, sessions, level, ad] = DAILY[i];
    return { day, active, newPlayers, sessions, sessionsPerPlayer: active ? sessions / active : null, weeklyActive: WEEKLY[i], monthlyActive: MONTHLY[i], records: { level, ad } };
  });
  const cohorts = days.map((day, i) => ({ day, players: DAILY[i][1], i })).filter((c) => c.players > 0).map(({ day, players, i }) => {
    const left = DAILY.length - 1 - i;
    return { day, players, day1: left >= 2 ? Math.max(0, players - 1) : null, day7: left >= 8 ? Math.floor(players / 2) : null, day30: null };
  });
  const levels = (rows) => rows.map(([started, won, passedFirstTime, replayed, hints, skips, stopped, median], i) => ({
    level: i + 1, started, won, passedFirstTime, replayed, hints, skips, stopped, medianSecondsToWin: median,
  }));
  const adDays = [];
  days.forEach((day, i) => {
    if (!DAILY[i][4]) return;
    for (const [format, [requests, fills, shows, clicks, rewards, revenue]] of Object.entries(ADS)) {
      if (!requests) continue;
      const part = (n) => Math.round((n * (i + 1)) / 55);
      adDays.push({ day, format, requests: part(requests), fills: part(fills), shows: part(shows), clicks: part(clicks), rewards: part(rewards), revenue: +(part(shows) * revenue).toFixed(4) });
    }
  });
  const totals = Object.keys(ADS).map((format) => {
    const rows = adDays.filter((d) => d.format === format);
    const sum = (k) => rows.reduce((n, d) => n + d[k], 0);
    const requests = sum('requests');
    return { format, requests, fills: sum('fills'), fillRate: requests ? sum('fills') / requests : null, shows: sum('shows'), clicks: sum('clicks'), rewards: sum('rewards'), revenue: +sum('revenue').toFixed(4) };
  });
  const now = Date.parse(`${days[days.length - 1]}T12:00:00Z`);
  const players = PLAYERS.map(([id, name, deviceId, provider, accountId], i) => ({
    id, name, deviceId, createdAt: now - (DAILY.length - 1 - Math.min(i, 9)) * DAY_MS, provider, accountId,
  }));
  const records = {};
  for (const p of players) {
    // Player 11 registered and never sent a record.
    const count = p.id === 11 ? 0 : p.id === 1 ? 73 : 4 + (p.id % 5);
    records[p.id] = Array.from({ length: count }, (_, k) => {
      const id = p.id * 1000 + k;
      const level = 1 + (k % 6);
      const body = k % 4 === 3
        ? { userId: p.id, sessionId: 100 + Math.floor(k / 10), appVersion: '1.4.0', eventAt: p.createdAt + k * 60000, adType: 'videorewarded', state: 'show', revenue: 0, currency: 'USD', placement: 'hint' }
        : { userId: p.id, sessionId: 100 + Math.floor(k / 10), appVersion: '1.4.0', eventAt: p.createdAt + k * 60000, data: { level, result: k % 2 ? 'WIN' : 'START_LEVEL', chapter: 'main' } };
      return { id, channel: k % 4 === 3 ? 'ad' : 'level', receivedAt: Math.floor((p.createdAt + k * 60000) / 1000) + 5, valid: true, body: JSON.stringify(body) };
    }).reverse();
  }
  const boards = [
    { board: 1, periodSeconds: 604800, periodAnchor: Math.floor(Date.parse('2026-01-05T00:00:00Z') / 1000), lifetimeSize: 10 },
    { board: 2, periodSeconds: 0, periodAnchor: 0, lifetimeSize: 4 },
  ];
  const scores = { 1: players.filter((p) => p.id <= 10).map((p) => ({ playerId: p.id, name: p.name, score: 1000 - p.id * 70 + (p.id === 3 ? 70 : 0), reachedAt: p.createdAt + 3600000 })) };
  scores[2] = players.filter((p) => p.id <= 4).map((p) => ({ playerId: p.id, name: p.name, score: 50 * p.id, reachedAt: p.createdAt }));
  const periods = [
    { bucket: 'p:1767571200', size: 6, winner: { playerId: 3, name: 'Bea', score: 930 } },
    { bucket: 'p:1766966400', size: 8, winner: { playerId: 1, name: 'Ada', score: 880 } },
    { bucket: 'm:2026-12', size: 9, winner: { playerId: 2, name: 'adam', score: 905 } },
  ];
  return {
    days,
    games: [{ id: 1, packageId: 'com.zendrik.onelinepuzzle' }, { id: 2, packageId: 'com.example.other' }],
    overview: { days: overviewDays, cohorts },
    chapters: { main: levels(MAIN_LEVELS), garden: levels(GARDEN_LEVELS) },
    ads: {
      days: adDays, totals, interstitialsPerSession: 0.42,
      rewarded: { hint: 14, skip: 5, unlock: 2, other: 1 }, rewardedShare: { hint: 0.61, skip: 0.71, unlock: 0.5 },
    },
    players, records, boards, scores, periods,
    config: { enable_server_analytics: 'true', hint_price: '3', welcome_text: 'Hello, <b>player</b> & friends' },
  };
}

module.exports = { Build };
