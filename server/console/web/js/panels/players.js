// Players: search by id, name, device or bound account; one player's page with
// everything held about them, an export download and a confirmed delete.
import { h, Int, Time, Table, Card, Facts, Notice } from '../dom.js';
import { Get, Post, Url } from '../api.js';

const search = { game: null, q: '', results: null, flash: '' };
const RECORDS_PAGE = 50;

function PlayerIdInHash() {
  const part = location.hash.replace(/^#/, '').split('/')[1];
  return part ? decodeURIComponent(part) : null;
}

async function RenderSearch(root, context) {
  const input = h('input', { id: 'player-q', type: 'search', placeholder: 'Player id, name, device id or account id', value: search.q, class: 'grow' });
  const form = h('form', { class: 'toolbar', role: 'search', onsubmit: async (e) => {
    e.preventDefault();
    search.q = input.value.trim();
    try {
      search.results = search.q ? (await Get('players', { game: context.game, q: search.q, limit: 50 })).players || [] : null;
      context.refresh();
    } catch (err) {
      form.after(Notice(err.message));
    }
  } }, input, h('button', { type: 'submit' }, 'Search'));
  if (search.flash) root.append(Notice(search.flash, 'info'));
  search.flash = '';
  root.append(form);
  if (search.results === null) {
    root.append(h('p', { class: 'muted' }, 'Search for a player to open their page.'));
    return;
  }
  root.append(Table({
    name: 'players-results', title: `Players matching “${search.q}”`, fileName: `players-${context.packageId}`, rows: search.results, empty: 'No player matches.',
    columns: [
      { key: 'id', label: 'Id', num: true, cell: (p) => h('a', { href: `#players/${encodeURIComponent(p.id)}`, 'data-player': p.id }, String(p.id)), csv: (p) => p.id },
      { key: 'name', label: 'Name' },
      { key: 'deviceId', label: 'Device' },
      { key: 'createdAt', label: 'Registered', format: Time, csv: (p) => p.createdAt },
      { key: 'matchedBy', label: 'Matched by' },
    ],
  }));
}

function RecordsTable(context, id, records) {
  const more = records.nextBefore !== null && records.nextBefore !== undefined
    ? h('button', { type: 'button', class: 'ghost small', id: 'records-older', onclick: async () => {
      const page = (await Get('player', { game: context.game, id, before: records.nextBefore, limit: RECORDS_PAGE })).records;
      const next = { items: [...records.items, ...page.items], nextBefore: page.nextBefore };
      table.replaceWith(RecordsTable(context, id, next));
    } }, 'Older records')
    : null;
  const table = Table({
    name: 'player-records', title: `Latest records (${records.items.length} shown)`, fileName: `records-${context.packageId}-${id}`, rows: records.items, empty: 'This player has sent no records.', extra: more,
    columns: [
      { key: 'id', label: 'Id', num: true },
      { key: 'channel', label: 'Channel' },
      { key: 'receivedAt', label: 'Received', format: Time, csv: (r) => r.receivedAt },
      { key: 'valid', label: 'Valid', format: (v) => (v ? 'yes' : 'no') },
      { key: 'body', label: 'Body', cell: (r) => h('code', { class: 'body' }, typeof r.body === 'string' ? r.body : JSON.stringify(r.body)), csv: (r) => (typeof r.body === 'string' ? r.body : JSON.stringify(r.body)) },
    ],
  });
  return table;
}

function Actions(context, id) {
  if (!context.can('admin')) return null;
  const expected = `delete ${id}`;
  const confirm = h('input', { id: 'delete-confirm', placeholder: expected, autocomplete: 'off', spellcheck: 'false' });
  const button = h('button', { type: 'submit', class: 'danger', id: 'delete-player', disabled: true }, 'Delete this player');
  const status = h('div');
  confirm.addEventListener('input', () => { button.disabled = confirm.value !== expected; });
  const form = h('form', { class: 'toolbar', onsubmit: async (e) => {
    e.preventDefault();
    if (confirm.value !== expected) return;
    button.disabled = true;
    try {
      await Post('player/delete', { game: context.game, id: Number(id), confirm: confirm.value });
      search.results = null;
      search.flash = `Player ${id} and all their data were deleted.`;
      location.hash = '#players';
    } catch (err) {
      status.replaceChildren(Notice(err.message));
      button.disabled = false;
    }
  } }, h('label', { class: 'control' }, 'Type ', h('code', null, expected), ' to confirm ', confirm), button);
  return Card('Actions',
    h('p', null, h('a', { class: 'button', id: 'export-player', href: Url('player/export', { game: context.game, id }), download: `player-${context.game}-${id}.json` }, 'Download everything held about this player (JSON)')),
    form, status);
}

async function RenderPlayer(root, context, id) {
  const data = await Get('player', { game: context.game, id, limit: RECORDS_PAGE });
  const profile = data.profile || {};
  root.append(
    h('p', null, h('a', { href: '#players' }, '← Back to the search')),
    h('h3', { class: 'player-name', 'data-player-page': profile.id }, `${profile.name || '(no name)'} · player ${profile.id}`),
    h('div', { class: 'grid' },
      Card('Profile', Facts({
        id: profile.id, name: profile.name, deviceId: profile.deviceId, countryCode: profile.countryCode || '–', avatarUrl: profile.avatarUrl || '–', registered: Time(profile.createdAt),
      })),
      Card('Device', Facts(data.device)),
      Actions(context, id)),
    Table({
      name: 'player-bindings', title: 'Bound accounts', fileName: `bindings-${context.packageId}-${id}`, rows: data.bindings || [], empty: 'No account is bound.',
      columns: [{ key: 'provider', label: 'Provider' }, { key: 'accountId', label: 'Account' }],
    }),
    Table({
      name: 'player-scores', title: 'Scores', fileName: `scores-${context.packageId}-${id}`, rows: data.scores || [], empty: 'No score.',
      columns: [
        { key: 'board', label: 'Board', num: true },
        { key: 'bucket', label: 'Bucket' },
        { key: 'class', label: 'Class', num: true },
        { key: 'score', label: 'Score', num: true, format: Int },
        { key: 'rank', label: 'Rank', num: true, format: Int },
        { key: 'reachedAt', label: 'Reached', format: Time, csv: (r) => r.reachedAt },
      ],
    }),
    Table({
      name: 'player-sessions', title: 'Sessions', fileName: `sessions-${context.packageId}-${id}`, rows: data.sessions || [], empty: 'No session.',
      columns: [
        { key: 'sessionId', label: 'Session' },
        { key: 'firstAt', label: 'First record', format: Time, csv: (r) => r.firstAt },
        { key: 'lastAt', label: 'Last record', format: Time, csv: (r) => r.lastAt },
        { key: 'records', label: 'Records', num: true, format: Int },
      ],
    }),
    RecordsTable(context, id, data.records || { items: [], nextBefore: null }));
}

export async function Render(root, context) {
  if (search.game !== context.game) Object.assign(search, { game: context.game, q: '', results: null });
  const id = PlayerIdInHash();
  if (id) await RenderPlayer(root, context, id);
  else await RenderSearch(root, context);
}
