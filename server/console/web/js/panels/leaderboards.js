// Leaderboards: every board with its scope, the top of a bucket (lifetime or a
// period), a player's rank there, and the winners of every stored period.
import { h, Int, Time, Table, Notice } from '../dom.js';
import { Get, ApiError } from '../api.js';

const chosen = { game: null, board: null, bucket: 'lifetime', classKey: '', player: '' };

function Scope(board) {
  if (!board.periodSeconds) return 'lifetime only';
  const days = board.periodSeconds / 86400;
  const name = days === 1 ? 'daily' : days === 7 ? 'weekly' : Number.isInteger(days) ? `every ${days} days` : `every ${board.periodSeconds} s`;
  return `lifetime and ${name}`;
}

export async function Render(root, context) {
  if (chosen.game !== context.game) Object.assign(chosen, { game: context.game, board: null, bucket: 'lifetime', classKey: '', player: '' });
  const boards = (await Get('leaderboards', { game: context.game })).boards || [];
  root.append(Table({
    name: 'leaderboard-boards', title: 'Boards', fileName: `boards-${context.packageId}`, rows: boards, empty: 'This game has no leaderboard.',
    columns: [
      { key: 'board', label: 'Board', num: true },
      { key: 'scope', label: 'Scopes', cell: Scope, csv: Scope },
      { key: 'periodSeconds', label: 'Period (s)', num: true, format: Int },
      { key: 'periodAnchor', label: 'Period anchor', format: (v, b) => (b.periodSeconds ? Time(v) : '–'), csv: (b) => b.periodAnchor },
      { key: 'lifetimeSize', label: 'Lifetime entries', num: true, format: Int },
    ],
  }));
  if (!boards.length) return;
  if (!boards.some((b) => b.board === chosen.board)) {
    chosen.board = boards[0].board;
    chosen.bucket = 'lifetime';
  }
  let data;
  try {
    data = await Get('leaderboard', { game: context.game, board: chosen.board, bucket: chosen.bucket, class: chosen.classKey, player: chosen.player, limit: 20 });
  } catch (e) {
    if (!(e instanceof ApiError) || e.status !== 400) throw e;
    root.append(Notice(e.message));
    data = { bucket: chosen.bucket, size: 0, entries: [], buckets: [], player: null };
  }
  const buckets = data.buckets || [];
  const board = h('select', { id: 'board', onchange: (e) => { chosen.board = Number(e.target.value); chosen.bucket = 'lifetime'; context.refresh(); } },
    boards.map((b) => h('option', { value: b.board, selected: b.board === chosen.board }, `Board ${b.board}`)));
  const bucketNames = [...new Set(['lifetime', ...buckets.map((b) => b.bucket)])];
  const bucket = h('select', { id: 'bucket', onchange: (e) => { chosen.bucket = e.target.value; context.refresh(); } },
    bucketNames.map((b) => h('option', { value: b, selected: b === data.bucket }, b)));
  const classKey = h('input', { id: 'class', type: 'number', min: 0, value: chosen.classKey, placeholder: 'none', class: 'short' });
  const player = h('input', { id: 'rank-player', inputmode: 'numeric', placeholder: 'player id', value: chosen.player, class: 'short' });
  const form = h('form', { class: 'toolbar', onsubmit: (e) => {
    e.preventDefault();
    // Empty: the list of scores sent without a class (its own list, not class 0).
    chosen.classKey = classKey.value.trim() === '' ? '' : Math.max(0, Math.trunc(Number(classKey.value) || 0));
    chosen.player = player.value.trim();
    context.refresh();
  } },
  h('label', { class: 'control' }, 'Board ', board),
  h('label', { class: 'control' }, 'Bucket ', bucket),
  h('label', { class: 'control' }, 'Class ', classKey),
  h('label', { class: 'control' }, 'Player ', player),
  h('button', { type: 'submit' }, 'Show'));
  const rank = chosen.player
    ? h('p', { class: 'notice info', 'data-metric': 'playerRank' }, data.player
      ? `Player ${chosen.player} is ranked ${Int(data.player.rank)} of ${Int(data.size)} with ${Int(data.player.score)}.`
      : `Player ${chosen.player} has no score in this bucket.`)
    : null;
  root.append(...[form, rank,
    h('div', { class: 'grid' },
      Table({
        name: 'leaderboard-top', title: `Top of ${data.bucket} (${Int(data.size)} entries)`, fileName: `top-${context.packageId}-${chosen.board}-${data.bucket}`, rows: data.entries || [],
        empty: 'Nobody has a score in this bucket.',
        columns: [
          { key: 'rank', label: 'Rank', num: true },
          { key: 'playerId', label: 'Player', num: true },
          { key: 'name', label: 'Name' },
          { key: 'score', label: 'Score', num: true, format: Int },
          { key: 'reachedAt', label: 'Reached', format: Time },
        ],
      }),
      Table({
        name: 'leaderboard-buckets', title: 'Periods and their winners', fileName: `winners-${context.packageId}-${chosen.board}`, rows: buckets,
        columns: [
          { key: 'bucket', label: 'Bucket' },
          { key: 'size', label: 'Entries', num: true, format: Int },
          { key: 'winner.name', label: 'Winner', cell: (b) => (b.winner ? `${b.winner.name} (#${b.winner.playerId})` : '–'), csv: (b) => b.winner && b.winner.playerId },
          { key: 'winner.score', label: 'Score', num: true, format: Int },
        ],
      }))].filter(Boolean));
}
