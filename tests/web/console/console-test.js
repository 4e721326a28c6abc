'use strict';
// The operator console in Debian's Chromium, headless: log-in (a wrong
// password refused), what a viewer and an editor are not shown, every panel's numbers
// against the target's own counts, a config edit seen by a client's fetch, a
// player deleted and gone, CSV, themes, a phone's width, markup in data shown
// as text; optionally screenshots of every panel in both themes.
// Usage: node console-test.js (--mock <console-web folder> | --server <desktop build folder>) [--screenshots <folder>]
// (CONSOLE_SCREENSHOTS=<folder> asks for the screenshots too.)
const fs = require('fs');
const path = require('path');
const { Launch } = require('../lib/browser');
const { MockTarget, RealTarget, MissingConsole } = require('./targets');

const TOTAL_TIMEOUT_MS = 240000;
const SKIP = 77;
const LAPTOP = { width: 1366, height: 860 };
const PHONE = { width: 390, height: 844 };
const PANELS = ['overview', 'levels', 'ads', 'leaderboards', 'players', 'config', 'audit', 'operators'];

function Args() {
  const args = process.argv.slice(2);
  const value = (flag) => {
    const i = args.indexOf(flag);
    return i >= 0 ? args[i + 1] : undefined;
  };
  return { mock: value('--mock'), server: value('--server'), screenshots: value('--screenshots') || process.env.CONSOLE_SCREENSHOTS || '' };
}

let step = 'start';
function Step(name) {
  step = name;
  console.log(`-- ${name}`);
}

function Check(ok, message) {
  if (!ok) throw new Error(message);
}

function Equal(actual, expected, what) {
  Check(actual === expected, `${what}: the page shows ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
}

const Num = (text) => (text === '–' ? null : Number(String(text).replace(/[,%\s]/g, '')));
const Today = () => new Date().toISOString().slice(0, 10);
const DaysAgo = (n) => new Date(Date.now() - n * 86400000).toISOString().slice(0, 10);

class ConsolePage {
  constructor(page, target) {
    this.page = page;
    this.target = target;
    this.errors = [];
    page.on('pageerror', (e) => this.errors.push(`page error: ${e.message}`));
    page.on('console', (m) => {
      // A 401 from the session check at start is the log-in form's cue, not a fault.
      if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) this.errors.push(`console: ${m.text()}`);
    });
  }

  async Open(panel = '') {
    await this.page.goto(`${this.target.adminUrl}/admin/${panel ? `#${panel}` : ''}`);
  }

  async Panel(name, hash = name) {
    // The old panel's ready mark goes first, so the wait is for the new one.
    await this.page.evaluate((h) => {
      if (location.hash === `#${h}`) return;
      delete document.getElementById('panel').dataset.ready;
      location.hash = h;
    }, hash);
    await this.Ready(name);
  }

  async Ready(name) {
    await this.page.waitForSelector(`#panel[data-ready="${name}"]`, { timeout: 15000 });
    const error = await this.page.$('#panel .notice.error');
    if (error) throw new Error(`the ${name} panel shows an error: ${await error.textContent()}`);
  }

  async Reloaded(name, action) {
    await this.page.evaluate(() => { delete document.getElementById('panel').dataset.ready; });
    await action();
    await this.Ready(name);
  }

  async LogIn({ name, password }) {
    await this.page.waitForSelector('#login-form', { state: 'visible' });
    await this.page.fill('#login-name', name);
    await this.page.fill('#login-password', password);
    await this.page.click('#login-submit');
  }

  async LogOut() {
    await this.page.click('#logout');
    await this.page.waitForSelector('#login-form', { state: 'visible' });
  }

  // A table's rows as {header: text}.
  Rows(table) {
    return this.page.$$eval(`[data-table="${table}"] table`, (tables) => {
      if (!tables.length) return [];
      const heads = [...tables[0].querySelectorAll('thead th')].map((th) => th.textContent.trim());
      return [...tables[0].querySelectorAll('tbody tr')].map((tr) => Object.fromEntries([...tr.cells].map((td, i) => [heads[i], td.textContent.trim()])));
    });
  }

  async Metric(name) {
    return this.page.textContent(`[data-metric="${name}"] .tile-value`);
  }

  async Nav() {
    return this.page.$$eval('#nav a', (links) => links.map((a) => a.dataset.panel));
  }
}

async function CheckLogIn(ui, target) {
  Step('log-in: the form first, a wrong password refused');
  await ui.Open();
  await ui.page.waitForSelector('#login-form', { state: 'visible' });
  Check(await ui.page.isHidden('#app'), 'the console shows before log-in');
  await ui.LogIn({ name: target.admin.name, password: `${target.admin.password}-wrong` });
  await ui.page.waitForSelector('#login-error', { state: 'visible' });
  Check(/wrong name or password/i.test(await ui.page.textContent('#login-error')), 'a wrong password is not told as such');
}

// What each lower role is shown: its panels, config editing, export and delete.
const LOWER_ROLES = [
  { role: 'viewer', panels: 'overview,levels,ads,leaderboards,players,config', edits: false },
  { role: 'editor', panels: 'overview,levels,ads,leaderboards,players,config', edits: true },
];

async function CheckRoles(ui, target) {
  for (const { role, panels, edits } of LOWER_ROLES) {
    Step(`${role}: panels ${panels}; config editing ${edits ? 'offered' : 'hidden'}; no export or delete`);
    await ui.LogIn(target[role]);
    await ui.page.waitForSelector('#nav a');
    Equal((await ui.Nav()).join(','), panels, `${role}'s panels`);
    Equal(await ui.page.textContent('#who .role'), role, 'the role shown');
    await ui.Panel('config');
    Equal(Boolean(await ui.page.$('#config-new-key')) && Boolean(await ui.page.$('[data-config-save]')), edits, `config editing offered to ${role}`);
    await ui.Panel('players', `players/${target.expect.busyPlayer()}`);
    await ui.page.waitForSelector('[data-player-page]');
    Check(!(await ui.page.$('#delete-player')) && !(await ui.page.$('#export-player')), `${role} is offered export or delete`);
    await ui.LogOut();
  }
}

async function CheckOverview(ui, target) {
  Step('overview: per day active players and records per channel');
  await ui.LogIn(target.admin);
  await ui.page.waitForSelector('#nav a');
  await ui.Panel('overview');
  Equal((await ui.Nav()).join(','), PANELS.join(','), 'an admin\'s panels');
  const from = DaysAgo(29);
  const to = Today();
  const rows = await ui.Rows('overview-days');
  const expected = target.expect.days(from, to);
  Check(expected.length > 0, 'the fixture has no records in the default range');
  for (const want of expected) {
    const row = rows.find((r) => r.Day === want.day);
    Check(row, `no row for ${want.day}`);
    Equal(Num(row.Active), want.active, `active players on ${want.day}`);
    Equal(Num(row['level records'] ?? '0'), want.level, `level records on ${want.day}`);
    Equal(Num(row['ad records'] ?? '0'), want.ad, `ad records on ${want.day}`);
  }
  const total = expected.reduce((n, d) => n + d.level + d.ad, 0);
  Equal(Num(await ui.Metric('records')), total, 'records in the range');
  // Charts are drawn once their card has a width, a frame after the panel.
  for (const chart of ['active', 'new', 'sessions', 'records']) await ui.page.waitForSelector(`[data-chart="${chart}"] svg`, { timeout: 5000 });
  Check(await ui.page.$('[data-table="overview-cohorts"]'), 'no cohort table');

  Step('overview: a narrower range shows fewer days; CSV holds the rows shown');
  await ui.Reloaded('overview', async () => {
    await ui.page.fill('#from', DaysAgo(2));
    await ui.page.dispatchEvent('#from', 'change');
  });
  const narrow = await ui.Rows('overview-days');
  Check(narrow.every((r) => r.Day >= DaysAgo(2)) && narrow.length <= 3, `the range from ${DaysAgo(2)} still shows ${narrow.map((r) => r.Day)}`);
  const [download] = await Promise.all([ui.page.waitForEvent('download'), ui.page.click('[data-csv="overview-days"]')]);
  const csv = fs.readFileSync(await download.path(), 'utf8').trim().split(/\r\n/);
  Check(/^Day,Active,/.test(csv[0]), `the CSV's header is ${csv[0]}`);
  Equal(csv.length - 1, narrow.length, 'CSV rows');
  await ui.Reloaded('overview', async () => {
    await ui.page.fill('#from', from);
    await ui.page.dispatchEvent('#from', 'change');
  });
}

// The page's CSV writer on awkward fields: quotes, commas, line breaks, a text
// a spreadsheet would run as a formula (numbers keep their sign), nulls, objects.
async function CheckCsvFields(ui) {
  Step('CSV: quoting and formula-looking texts');
  const cases = [
    ['plain', 'plain'], ['a,b', '"a,b"'], ['say "hi"', '"say ""hi"""'], ['two\nlines', '"two\nlines"'],
    ['=SUM(A1)', "'=SUM(A1)"], ['+1', "'+1"], ['-2', "'-2"], ['@x', "'@x"], [-2, '-2'], [0.5, '0.5'], [null, ''],
    [{ a: 1 }, '"{""a"":1}"'],
  ];
  const lines = await ui.page.evaluate(async (values) => {
    const { Csv } = await import('/admin/js/dom.js');
    return Csv([{ key: 'v', label: 'v' }], values.map((v) => ({ v }))).split('\r\n');
  }, cases.map(([v]) => v));
  cases.forEach(([value, want], i) => Equal(lines[i + 1], want, `the CSV field of ${JSON.stringify(value)}`));
}

async function CheckLevels(ui, target) {
  Step('levels: the funnel, and a longer silence never counts more players as stopped');
  await ui.Panel('levels');
  const chapter = await ui.page.$eval('#chapter', (s) => s.value);
  const rows = await ui.Rows('levels-funnel');
  Check(rows.length > 0, 'no level in the funnel');
  const first = rows.find((r) => r.Level === '1');
  Check(first, `the funnel of ${chapter} has no level 1`);
  Equal(Num(first.Started), target.expect.started(chapter, 1), `players who started level 1 of ${chapter}`);
  for (const r of rows) Check(Num(r.Won) <= Num(r.Started) && Num(r['Passed first time']) <= Num(r.Won), `level ${r.Level}: won or passed beyond started`);
  await ui.page.waitForSelector('[data-chart="funnel"] svg rect', { timeout: 5000 });
  await ui.Reloaded('levels', async () => {
    await ui.page.fill('#stop-days', '30');
    await ui.page.dispatchEvent('#stop-days', 'change');
  });
  const longer = await ui.Rows('levels-funnel');
  for (const r of longer) {
    const before = rows.find((o) => o.Level === r.Level);
    Check(Num(r.Stopped) <= Num(before.Stopped), `level ${r.Level}: ${r.Stopped} stopped after 30 days, ${before.Stopped} after 7`);
  }
  Check(/30 days/.test(await ui.page.textContent('[data-table="levels-stops"] h3')), 'the stop list does not say its days');
}

async function CheckAds(ui, target) {
  Step('ads: shows per format, fill rate within its bounds');
  await ui.Panel('ads');
  const rows = await ui.Rows('ads-totals');
  Check(rows.length > 0, 'no ad format');
  for (const r of rows) {
    Equal(Num(r.Shows), target.expect.shows(r.Format, DaysAgo(29), Today()), `${r.Format} shows`);
    const rate = Num(r['Fill rate']);
    Check(rate === null || (rate >= 0 && rate <= 100), `${r.Format} fill rate ${r['Fill rate']}`);
  }
  Check(await ui.page.$('[data-metric="interstitialsPerSession"]'), 'no interstitials per session');
  Equal((await ui.Rows('ads-rewarded')).map((r) => r.Purpose).join(','), 'hint,skip,unlock,other', 'rewarded purposes');
}

async function CheckLeaderboards(ui, target) {
  Step('leaderboards: sizes, the top, a player\'s rank');
  await ui.Panel('leaderboards');
  const boards = await ui.Rows('leaderboard-boards');
  Check(boards.length > 0, 'no board');
  for (const b of boards) Equal(Num(b['Lifetime entries']), target.expect.lifetimeSize(Num(b.Board)), `board ${b.Board} lifetime entries`);
  const board = Num(boards[0].Board);
  const top = await ui.Rows('leaderboard-top');
  // The page opens the lifetime list of scores sent without a class.
  const best = target.expect.topScore(board);
  if (best !== null && best !== undefined) {
    Check(top.length > 0, `board ${board} shows no entry`);
    Equal(top[0].Rank, '1', 'the first rank');
    Equal(Num(top[0].Score), best, `board ${board}'s top score`);
    await ui.Reloaded('leaderboards', async () => {
      await ui.page.fill('#rank-player', top[0].Player);
      await ui.page.click('form.toolbar button[type="submit"]');
    });
    Check(/ranked 1 of/.test(await ui.page.textContent('[data-metric="playerRank"]')), 'the top player\'s rank');
  }
  Check(await ui.page.$('[data-table="leaderboard-buckets"]'), 'no periods table');
}

async function CheckPlayers(ui, target) {
  Step('players: search by name, a player\'s page, paged records, export');
  await ui.Panel('players');
  const prefix = target.expect.namePrefix();
  await ui.Reloaded('players', async () => {
    await ui.page.fill('#player-q', prefix);
    await ui.page.click('form[role="search"] button');
  });
  const found = await ui.Rows('players-results');
  Equal(found.length, Math.min(50, target.expect.searchCount(prefix)), `players whose name starts with "${prefix}"`);

  const markup = target.expect.markupName();
  await ui.Reloaded('players', async () => {
    await ui.page.fill('#player-q', String(markup.id));
    await ui.page.click('form[role="search"] button');
  });
  Check(!(await ui.page.$('[data-table="players-results"] b')), 'a name\'s markup was put into the page');
  Check((await ui.Rows('players-results')).some((r) => r.Name === markup.name), `the name ${markup.name} is not shown as text`);

  const id = target.expect.busyPlayer();
  await ui.Panel('players', `players/${id}`);
  await ui.page.waitForSelector('[data-player-page]');
  Equal((await ui.Rows('player-sessions')).length, target.expect.sessions(id), `player ${id}'s sessions`);
  const total = target.expect.records(id);
  let shown = (await ui.Rows('player-records')).length;
  Equal(shown, Math.min(50, total), `player ${id}'s latest records`);
  if (total > 50) {
    await ui.page.click('#records-older');
    await ui.page.waitForFunction((n) => document.querySelectorAll('[data-table="player-records"] tbody tr').length > n, shown);
    shown = (await ui.Rows('player-records')).length;
    Equal(shown, Math.min(100, total), `player ${id}'s records after one more page`);
  }
  const exported = await ui.page.evaluate(async (href) => {
    const r = await fetch(href, { credentials: 'same-origin' });
    return { status: r.status, disposition: r.headers.get('Content-Disposition') || '', body: await r.text() };
  }, await ui.page.getAttribute('#export-player', 'href'));
  Equal(exported.status, 200, 'the export\'s status');
  Check(/attachment/.test(exported.disposition), `the export is no download: ${exported.disposition}`);
  JSON.parse(exported.body);
}

async function RemoteConfig(target) {
  const r = await fetch(`${target.publicUrl}/v1/config/remote`, { headers: { pn: target.packageId } });
  Check(r.ok, `the client's config fetch: ${r.status}`);
  return r.json();
}

async function CheckConfig(ui, target) {
  Step('config: change, add, remove; a client\'s fetch returns the change');
  await ui.Panel('config');
  const key = target.configKey;
  const value = `v-${Date.now() % 100000}`;
  await ui.Reloaded('config', async () => {
    await ui.page.fill(`[data-config-value="${key}"]`, value);
    await ui.page.click(`[data-config-save="${key}"]`);
  });
  Equal(await ui.page.inputValue(`[data-config-value="${key}"]`), value, `${key} after saving`);
  await ui.Reloaded('config', async () => {
    await ui.page.fill('#config-new-key', 'console_test_key');
    await ui.page.fill('#config-new-value', 'added <i>by</i> the console');
    await ui.page.click('#config-add');
  });
  let fetched = await RemoteConfig(target);
  Equal(fetched[key], value, `the client's ${key}`);
  Equal(fetched.console_test_key, 'added <i>by</i> the console', 'the client\'s added key');
  await ui.Reloaded('config', () => ui.page.click('[data-config-remove="console_test_key"]'));
  fetched = await RemoteConfig(target);
  Check(!('console_test_key' in fetched), 'a removed key still reaches the client');
  if (target.invalidConfigKey) {
    await ui.page.fill('#config-new-key', target.invalidConfigKey);
    await ui.page.click('#config-add');
    await ui.page.waitForSelector('#panel .status .notice.error');
  }
}

async function CheckDelete(ui, target) {
  Step('players: delete with the typed confirmation, and the player is gone');
  const id = target.expect.victim();
  await ui.Panel('players', `players/${id}`);
  await ui.page.waitForSelector('[data-player-page]');
  Check(await ui.page.isDisabled('#delete-player'), 'delete is offered before the confirmation');
  await ui.page.fill('#delete-confirm', `delete ${id + 1}`);
  Check(await ui.page.isDisabled('#delete-player'), 'delete is offered on a wrong confirmation');
  await ui.page.fill('#delete-confirm', `delete ${id}`);
  await ui.Reloaded('players', () => ui.page.click('#delete-player'));
  Check(/deleted/.test(await ui.page.textContent('#panel .notice.info')), 'the deletion is not told');
  Check(!target.expect.playerExists(id), `player ${id} is still in storage`);
  await ui.Reloaded('players', async () => {
    await ui.page.fill('#player-q', String(id));
    await ui.page.click('form[role="search"] button');
  });
  Check(!(await ui.Rows('players-results')).some((r) => r.Id === String(id)), `player ${id} is still found`);
}

async function CheckAuditAndOperators(ui) {
  Step('audit: the actions of this run; operators: a new one gets a one-time password');
  await ui.Panel('audit');
  const actions = new Set((await ui.Rows('audit-entries')).map((r) => r.Action));
  for (const a of ['login', 'login-failed', 'config-set', 'config-delete', 'player-delete']) Check(actions.has(a), `the audit has no ${a}: ${[...actions]}`);
  await ui.Panel('operators');
  await ui.page.fill('#operator-name', 'reader2');
  await ui.page.selectOption('#operator-role', 'viewer');
  await ui.page.click('#panel form.toolbar button[type="submit"]');
  await ui.page.waitForSelector('#one-time-password code');
  Check((await ui.page.textContent('#one-time-password code')).length >= 8, 'the one-time password is short');
  Check((await ui.Rows('operators')).some((r) => r.Name === 'reader2'), 'the new operator is not listed');
  await ui.Reloaded('operators', () => ui.page.selectOption('[data-operator-role="reader2"]', 'editor'));
  Equal(await ui.page.inputValue('[data-operator-role="reader2"]'), 'editor', 'reader2\'s role after the change');
}

async function CheckThemeAndPhone(ui) {
  Step('themes: the toggle flips and is kept; a phone\'s width scrolls no page sideways');
  const before = await ui.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  await ui.page.click('#theme');
  const theme = await ui.page.evaluate(() => document.documentElement.dataset.theme);
  Check(theme === 'dark' || theme === 'light', 'the toggle set no theme');
  Check(await ui.page.evaluate(() => getComputedStyle(document.body).backgroundColor) !== before, 'the toggle changed no colour');
  await ui.page.reload();
  await ui.Ready('operators');
  Equal(await ui.page.evaluate(() => document.documentElement.dataset.theme), theme, 'the theme after a reload');
  await ui.page.setViewportSize(PHONE);
  for (const panel of ['overview', 'levels', 'players', 'config']) {
    await ui.Panel(panel);
    const width = await ui.page.evaluate(() => document.documentElement.scrollWidth);
    Check(width <= PHONE.width, `the ${panel} panel is ${width} px wide on a ${PHONE.width} px phone`);
  }
  await ui.page.setViewportSize(LAPTOP);
}

async function Screenshots(ui, target, folder) {
  Step(`screenshots into ${folder}`);
  fs.mkdirSync(folder, { recursive: true });
  const file = (name) => path.join(folder, `console-${name}.png`);
  const settle = () => ui.page.waitForTimeout(200);
  for (const theme of ['light', 'dark']) {
    await ui.page.setViewportSize(LAPTOP);
    await ui.page.evaluate((t) => localStorage.setItem('console-theme', t), theme);
    await ui.LogOut();
    await ui.page.reload();
    await ui.page.waitForSelector('#login-form', { state: 'visible' });
    await ui.page.screenshot({ path: file(`login-${theme}`) });
    await ui.LogIn(target.admin);
    await ui.page.waitForSelector('#nav a');
    // The fixture's days only, so the pictures hold no month of empty rows.
    await ui.Panel('overview');
    await ui.Reloaded('overview', async () => {
      await ui.page.fill('#from', DaysAgo(9));
      await ui.page.dispatchEvent('#from', 'change');
    });
    for (const panel of PANELS) {
      await ui.Panel(panel);
      if (panel === 'players') {
        await ui.Reloaded('players', async () => {
          await ui.page.fill('#player-q', target.expect.namePrefix().slice(0, 1));
          await ui.page.click('form[role="search"] button');
        });
      }
      await settle();
      await ui.page.screenshot({ path: file(`${panel}-${theme}`), fullPage: true });
    }
    await ui.Panel('players', `players/${target.expect.busyPlayer()}`);
    await ui.page.waitForSelector('[data-player-page]');
    await settle();
    // The page and its first records; the rest of the 50 add nothing to see.
    await ui.page.screenshot({ path: file(`player-${theme}`), fullPage: true, clip: { x: 0, y: 0, width: LAPTOP.width, height: 1500 } });
    await ui.page.setViewportSize(PHONE);
    for (const panel of ['overview', 'levels']) {
      await ui.Panel(panel);
      await settle();
      await ui.page.screenshot({ path: file(`phone-${panel}-${theme}`) });
    }
  }
  await ui.page.setViewportSize(LAPTOP);
}

async function Main() {
  const args = Args();
  if (!args.mock === !args.server) {
    console.error('usage: node console-test.js (--mock <console-web folder> | --server <desktop build folder>) [--screenshots <folder>]');
    process.exit(2);
  }
  const missing = args.server ? MissingConsole(args.server) : '';
  if (missing) {
    console.log(`console test skipped: this build has no ${missing}`);
    process.exit(SKIP);
  }
  const target = args.mock ? await MockTarget(path.resolve(args.mock)) : await RealTarget(path.resolve(args.server));
  console.log(`console test against the ${target.name} at ${target.adminUrl}/admin/`);
  const browser = await Launch({ viewport: LAPTOP, hasTouch: false, acceptDownloads: true, deviceScaleFactor: 1 });
  const watchdog = setTimeout(() => {
    console.error(`console test: FAILED (timed out at: ${step})`);
    browser.kill();
    process.exit(1);
  }, TOTAL_TIMEOUT_MS);
  try {
    const ui = new ConsolePage(browser.page, target);
    await CheckLogIn(ui, target);
    await CheckRoles(ui, target);
    await CheckOverview(ui, target);
    await CheckCsvFields(ui);
    await CheckLevels(ui, target);
    await CheckAds(ui, target);
    await CheckLeaderboards(ui, target);
    await CheckPlayers(ui, target);
    await CheckConfig(ui, target);
    await CheckDelete(ui, target);
    await CheckAuditAndOperators(ui);
    await CheckThemeAndPhone(ui);
    if (args.screenshots) await Screenshots(ui, target, path.resolve(args.screenshots));
    Check(!ui.errors.length, `the page reported:\n${ui.errors.join('\n')}`);
    console.log('console test: passed');
  } finally {
    clearTimeout(watchdog);
    await browser.close();
    await target.stop();
  }
}

Main().catch((e) => {
  console.error(`console test: FAILED at "${step}": ${e.stack || e.message}`);
  process.exit(1);
});
