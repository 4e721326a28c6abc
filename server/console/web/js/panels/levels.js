// The level funnel of one chapter: who started, won, passed first time,
// replayed; hints and skips used; where players stop; the median time to win.
import { h, Int, Seconds, Table, Tile } from '../dom.js';
import { Get } from '../api.js';
import { FunnelChart, ChartCard } from '../charts.js';

const chosen = { game: null, chapter: '', stopDays: 7 };
const STOP_LIST = 10;

export async function Render(root, context) {
  // Another game has chapters of its own.
  if (chosen.game !== context.game) Object.assign(chosen, { game: context.game, chapter: '' });
  const data = await Get('funnel', { game: context.game, chapter: chosen.chapter, stopDays: chosen.stopDays });
  const levels = data.levels || [];
  const chapter = h('select', { id: 'chapter', onchange: (e) => { chosen.chapter = e.target.value; context.refresh(); } },
    // The chapter shown is listed even when nothing of it has been played yet.
    [...new Set([data.chapter, ...(data.chapters || [])])].map((c) => h('option', { value: c, selected: c === data.chapter }, c)));
  const stopDays = h('input', { id: 'stop-days', type: 'number', min: 1, max: 365, value: chosen.stopDays, class: 'short' });
  stopDays.addEventListener('change', () => {
    const n = Math.trunc(Number(stopDays.value));
    if (n >= 1 && n <= 365) {
      chosen.stopDays = n;
      context.refresh();
    }
  });
  const stops = [...levels].filter((l) => l.stopped > 0).sort((a, b) => b.stopped - a.stopped || a.level - b.level).slice(0, STOP_LIST);
  const first = levels[0] || {};
  root.append(
    h('div', { class: 'toolbar' },
      h('label', { class: 'control' }, 'Chapter ', chapter),
      h('label', { class: 'control' }, 'Stopped: nothing sent for ', stopDays, ' days')),
    h('div', { class: 'tiles' },
      Tile('Started the first level', Int(first.started), 'started'),
      Tile('Hints used', Int(levels.reduce((n, l) => n + (l.hints || 0), 0)), 'hints'),
      Tile('Skips used', Int(levels.reduce((n, l) => n + (l.skips || 0), 0)), 'skips'),
      Tile('Players stopped', Int(levels.reduce((n, l) => n + (l.stopped || 0), 0)), 'stopped', `Nothing sent for ${chosen.stopDays} days after their last level start`)),
    h('div', { class: 'grid' },
      ChartCard(`Funnel of ${data.chapter}`, 'funnel', (w) => FunnelChart(w, levels),
        [{ name: 'Started', color: '0 soft' }, { name: 'Won', color: 0 }, { name: 'Passed first time', color: 1 }]),
      Table({
        name: 'levels-stops', title: `Where players stop (${chosen.stopDays} days)`, fileName: `stops-${context.packageId}-${data.chapter}`, rows: stops,
        empty: 'No player has stopped in this chapter.',
        columns: [
          { key: 'level', label: 'Level', num: true },
          { key: 'stopped', label: 'Stopped', num: true, format: Int },
          { key: 'started', label: 'Started', num: true, format: Int },
          { key: 'share', label: 'Of those who started', num: true, cell: (l) => (l.started ? `${((100 * l.stopped) / l.started).toFixed(1)}%` : '–'), csv: (l) => (l.started ? l.stopped / l.started : '') },
        ],
      })),
    Table({
      name: 'levels-funnel', title: 'Per level', fileName: `funnel-${context.packageId}-${data.chapter}`, rows: levels,
      empty: 'No level of this chapter has been played.',
      columns: [
        { key: 'level', label: 'Level', num: true },
        { key: 'started', label: 'Started', num: true, format: Int },
        { key: 'won', label: 'Won', num: true, format: Int },
        { key: 'passedFirstTime', label: 'Passed first time', num: true, format: Int },
        { key: 'replayed', label: 'Replayed', num: true, format: Int },
        { key: 'hints', label: 'Hints', num: true, format: Int },
        { key: 'skips', label: 'Skips', num: true, format: Int },
        { key: 'stopped', label: 'Stopped', num: true, format: Int },
        { key: 'medianSecondsToWin', label: 'Median time to win', num: true, format: Seconds, csv: (l) => l.medianSecondsToWin },
      ],
    }));
}
