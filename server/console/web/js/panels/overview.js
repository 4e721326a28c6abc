// Activity per day: active, new, sessions, weekly and monthly active, records
// per channel; retention by first-seen cohort.
import { h, Int, Dec, Pct, Table, Tile } from '../dom.js';
import { Get } from '../api.js';
import { LineChart, BarChart, ChartCard, EveryDay } from '../charts.js';

function Sum(days, pick) {
  return days.reduce((total, d) => total + (pick(d) || 0), 0);
}

function Retention(cohort, key) {
  const value = cohort[key];
  return value === null || value === undefined || !cohort.players ? null : value / cohort.players;
}

function RetentionCell(key) {
  return {
    key, label: key.replace('day', 'Day '), num: true,
    cell: (c) => (c[key] === null || c[key] === undefined ? '–' : `${Pct(Retention(c, key))} (${Int(c[key])})`),
    csv: (c) => c[key],
    decorate: (cell, c) => {
      const share = Retention(c, key);
      if (share !== null) {
        cell.classList.add('heat');
        cell.style.setProperty('--heat', `${Math.round(Math.min(1, share) * 100)}%`);
      }
    },
  };
}

export async function Render(root, context) {
  const data = await Get('overview', { game: context.game, from: context.from, to: context.to });
  const days = data.days || [];
  // A day on which nobody was first seen has no cohort to follow.
  const cohorts = (data.cohorts || []).filter((c) => c.players > 0);
  // The charts show every day of the data's span, the table only the days the server sent.
  const labels = EveryDay(days.map((d) => d.day));
  const byDay = new Map(days.map((d) => [d.day, d]));
  const at = (pick, missing = 0) => labels.map((day) => (byDay.has(day) ? pick(byDay.get(day)) : missing));
  const last = days[days.length - 1] || {};
  const totalSessions = Sum(days, (d) => d.sessions);
  const activeDays = Sum(days, (d) => d.active);
  const channels = [...new Set(days.flatMap((d) => Object.keys(d.records || {})))].sort();

  root.append(
    h('div', { class: 'tiles' },
      Tile('New players', Int(Sum(days, (d) => d.newPlayers)), 'newPlayers', 'Players first seen in the range'),
      Tile('Sessions', Int(totalSessions), 'sessions'),
      Tile('Sessions per active player-day', activeDays ? Dec(totalSessions / activeDays) : '–', 'sessionsPerPlayer'),
      Tile('Weekly active (last day)', Int(last.weeklyActive), 'weeklyActive'),
      Tile('Monthly active (last day)', Int(last.monthlyActive), 'monthlyActive'),
      Tile('Records', Int(Sum(days, (d) => Sum(Object.values(d.records || {}), (n) => n))), 'records')),
    h('div', { class: 'grid' },
      ChartCard('Active players per day', 'active', (w) => LineChart(w, labels, [
        { name: 'Daily', values: at((d) => d.active) },
        { name: 'Weekly', values: at((d) => d.weeklyActive, null) },
        { name: 'Monthly', values: at((d) => d.monthlyActive, null) },
      ]), [{ name: 'Daily active' }, { name: 'Weekly active' }, { name: 'Monthly active' }]),
      ChartCard('New players per day', 'new', (w) => BarChart(w, labels, [{ name: 'New players', values: at((d) => d.newPlayers), color: 1 }])),
      ChartCard('Sessions per player', 'sessions', (w) => LineChart(w, labels, [{ name: 'Sessions per player', values: at((d) => d.sessionsPerPlayer, null), color: 2 }])),
      ChartCard('Records per channel', 'records', (w) => BarChart(w, labels, channels.map((c, i) => ({ name: c, values: at((d) => (d.records || {})[c] || 0), color: i + 3 })), { stacked: true }),
        channels.map((c, i) => ({ name: c, color: i + 3 })))),
    Table({
      name: 'overview-days', title: 'Per day', fileName: `overview-${context.packageId}-${context.from}-${context.to}`, rows: days,
      columns: [
        { key: 'day', label: 'Day' },
        { key: 'active', label: 'Active', num: true, format: Int },
        { key: 'newPlayers', label: 'New', num: true, format: Int },
        { key: 'sessions', label: 'Sessions', num: true, format: Int },
        { key: 'sessionsPerPlayer', label: 'Sessions / player', num: true, format: Dec },
        { key: 'weeklyActive', label: 'Weekly active', num: true, format: Int },
        { key: 'monthlyActive', label: 'Monthly active', num: true, format: Int },
        ...channels.map((c) => ({ key: `records.${c}`, label: `${c} records`, num: true, format: Int })),
      ],
    }),
    Table({
      name: 'overview-cohorts', title: 'Retention by first-seen day', fileName: `retention-${context.packageId}-${context.from}-${context.to}`, rows: cohorts,
      empty: 'No players were first seen in this range.',
      columns: [
        { key: 'day', label: 'First seen' },
        { key: 'players', label: 'Players', num: true, format: Int },
        RetentionCell('day1'), RetentionCell('day7'), RetentionCell('day30'),
      ],
    }));
}
