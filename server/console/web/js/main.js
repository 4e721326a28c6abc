// The console's shell: log-in, the game and day range, the panel list (only the
// panels the operator's role may use), the theme, and which panel is open.
import { h, Notice } from './dom.js';
import { ApiError, Get, Post, SetCsrf, OnSignedOut } from './api.js';
import * as Overview from './panels/overview.js';
import * as Levels from './panels/levels.js';
import * as Ads from './panels/ads.js';
import * as Leaderboards from './panels/leaderboards.js';
import * as Players from './panels/players.js';
import * as Config from './panels/config.js';
import * as Audit from './panels/audit.js';
import * as Operators from './panels/operators.js';

const PANELS = [
  { id: 'overview', label: 'Overview', role: 'viewer', range: true, module: Overview },
  { id: 'levels', label: 'Levels', role: 'viewer', range: false, module: Levels },
  { id: 'ads', label: 'Ads', role: 'viewer', range: true, module: Ads },
  { id: 'leaderboards', label: 'Leaderboards', role: 'viewer', range: false, module: Leaderboards },
  { id: 'players', label: 'Players', role: 'viewer', range: false, module: Players },
  { id: 'config', label: 'Config', role: 'viewer', range: false, module: Config },
  { id: 'audit', label: 'Audit', role: 'admin', range: false, module: Audit },
  { id: 'operators', label: 'Operators', role: 'admin', range: false, module: Operators },
];
const ROLE_RANK = { viewer: 0, editor: 1, admin: 2 };
const RANGE_DAYS = 30;

const $ = (id) => document.getElementById(id);
const state = { operator: null, games: [], game: null, from: '', to: '', renderId: 0 };

function Day(date) {
  return date.toISOString().slice(0, 10);
}

function DefaultRange() {
  const today = new Date();
  const from = new Date(today.getTime() - (RANGE_DAYS - 1) * 86400000);
  return { from: Day(from), to: Day(today) };
}

function Can(role) {
  return Boolean(state.operator) && (ROLE_RANK[state.operator.role] ?? -1) >= ROLE_RANK[role];
}

function Visible() {
  return PANELS.filter((p) => Can(p.role));
}

function CurrentPanel() {
  const id = location.hash.replace(/^#/, '').split('/')[0];
  const visible = Visible();
  return visible.find((p) => p.id === id) || visible[0];
}

function ThemeNow() {
  const chosen = document.documentElement.getAttribute('data-theme');
  if (chosen) return chosen;
  return matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
}

function ShowTheme() {
  const next = ThemeNow() === 'dark' ? 'light' : 'dark';
  $('theme').textContent = next === 'dark' ? '☾ Dark' : '☀ Light';
  $('theme').setAttribute('aria-label', `Switch to the ${next} theme`);
}

function ToggleTheme() {
  const next = ThemeNow() === 'dark' ? 'light' : 'dark';
  document.documentElement.setAttribute('data-theme', next);
  try {
    localStorage.setItem('console-theme', next);
  } catch {
    // The choice lasts for this page only.
  }
  ShowTheme();
  Render();
}

function ShowLogin(message) {
  state.operator = null;
  SetCsrf('');
  $('app').hidden = true;
  $('login').hidden = false;
  const error = $('login-error');
  error.hidden = !message;
  error.textContent = message || '';
  $('login-name').focus();
}

async function SignedIn(answer) {
  state.operator = answer.operator;
  SetCsrf(answer.csrf);
  $('login').hidden = true;
  $('app').hidden = false;
  $('who').replaceChildren(h('span', null, state.operator.name), h('span', { class: `role role-${state.operator.role}` }, state.operator.role));
  try {
    state.games = (await Get('games')).games || [];
  } catch (e) {
    state.games = [];
    $('panel').replaceChildren(Notice(e.message));
  }
  const select = $('game');
  const kept = Number(localStorage.getItem('console-game'));
  select.replaceChildren(...state.games.map((g) => h('option', { value: g.id }, g.packageId)));
  state.game = state.games.find((g) => g.id === kept) || state.games[0] || null;
  if (state.game) select.value = String(state.game.id);
  BuildNav();
  Render();
}

function BuildNav() {
  const current = CurrentPanel();
  $('nav').replaceChildren(...Visible().map((p) => h('a', {
    href: `#${p.id}`, 'data-panel': p.id, class: p === current ? 'active' : null, 'aria-current': p === current ? 'page' : null,
  }, p.label)));
}

async function Render() {
  if (!state.operator) return;
  const panel = CurrentPanel();
  BuildNav();
  $('range').hidden = !panel.range;
  const root = $('panel');
  const renderId = ++state.renderId;
  document.body.dataset.loading = 'true';
  root.dataset.panel = panel.id;
  delete root.dataset.ready;
  root.replaceChildren(h('h2', { class: 'panel-title' }, panel.label), h('p', { class: 'muted loading' }, 'Loading…'));
  if (!state.game) {
    root.replaceChildren(h('h2', { class: 'panel-title' }, panel.label), Notice('No game is set up on this server yet.', 'info'));
    delete document.body.dataset.loading;
    return;
  }
  const context = {
    game: state.game.id, packageId: state.game.packageId, from: state.from, to: state.to, operator: state.operator, can: Can,
    stale: () => renderId !== state.renderId, refresh: Render,
  };
  const body = h('div', { class: 'panel-body' });
  try {
    await panel.module.Render(body, context);
    if (renderId !== state.renderId) return;
    root.replaceChildren(h('h2', { class: 'panel-title' }, panel.label), body);
  } catch (e) {
    if (renderId !== state.renderId) return;
    const message = e instanceof ApiError && e.status === 403 ? 'Your role cannot open this panel.' : e.message;
    root.replaceChildren(h('h2', { class: 'panel-title' }, panel.label), Notice(message));
  }
  root.dataset.ready = panel.id;
  delete document.body.dataset.loading;
}

function RangeChanged() {
  const from = $('from').value;
  const to = $('to').value;
  if (!from || !to || from > to) return;
  state.from = from;
  state.to = to;
  Render();
}

async function Start() {
  ShowTheme();
  matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
    ShowTheme();
    Render();
  });
  const range = DefaultRange();
  state.from = range.from;
  state.to = range.to;
  $('from').value = range.from;
  $('to').value = range.to;
  $('from').addEventListener('change', RangeChanged);
  $('to').addEventListener('change', RangeChanged);
  $('theme').addEventListener('click', ToggleTheme);
  $('game').addEventListener('change', () => {
    state.game = state.games.find((g) => String(g.id) === $('game').value) || null;
    if (state.game) localStorage.setItem('console-game', String(state.game.id));
    Render();
  });
  window.addEventListener('hashchange', Render);
  OnSignedOut(() => ShowLogin('Your session has ended; log in again.'));
  $('logout').addEventListener('click', async () => {
    try {
      await Post('logout', {});
    } catch {
      // Signed out here whatever the server says.
    }
    ShowLogin('');
  });
  $('login-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const button = $('login-submit');
    button.disabled = true;
    try {
      await SignedIn(await Post('login', { name: $('login-name').value, password: $('login-password').value }));
      $('login-password').value = '';
    } catch (e) {
      ShowLogin(e.status === 401 ? 'Wrong name or password.' : e.message);
    } finally {
      button.disabled = false;
    }
  });
  try {
    await SignedIn(await Get('session'));
  } catch (e) {
    ShowLogin(e.status === 401 ? '' : e.message);
  }
}

Start();
