// Ads per day and format: requests, fills, shows, clicks, rewards, revenue;
// fill rate; interstitials per session; what the rewarded videos paid for.
import { h, Int, Dec, Pct, Money, Table, Tile } from '../dom.js';
import { Get } from '../api.js';
import { LineChart, BarChart, ChartCard, EveryDay } from '../charts.js';

const FORMATS = ['videorewarded', 'inter', 'banner', 'native'];

export async function Render(root, context) {
  const data = await Get('ads', { game: context.game, from: context.from, to: context.to });
  const days = data.days || [];
  const totals = data.totals || [];
  const labels = EveryDay(new Set(days.map((d) => d.day)));
  const formats = [...new Set([...FORMATS.filter((f) => days.some((d) => d.format === f) || totals.some((t) => t.format === f)), ...days.map((d) => d.format)])];
  const byDay = (format, key) => labels.map((day) => {
    const row = days.find((d) => d.day === day && d.format === format);
    return row ? row[key] : 0;
  });
  const revenue = totals.reduce((n, t) => n + (t.revenue || 0), 0);
  const rewarded = data.rewarded || {};
  const share = data.rewardedShare || {};
  const series = formats.map((f, i) => ({ name: f, color: i }));
  root.append(
    h('div', { class: 'tiles' },
      Tile('Revenue', Money(revenue), 'revenue'),
      Tile('Shows', Int(totals.reduce((n, t) => n + (t.shows || 0), 0)), 'shows'),
      Tile('Interstitials per session', Dec(data.interstitialsPerSession), 'interstitialsPerSession'),
      Tile('Hints paid by a video', Pct(share.hint), 'shareHint', `${Int(rewarded.hint)} rewarded videos for a hint`),
      Tile('Skips paid by a video', Pct(share.skip), 'shareSkip', `${Int(rewarded.skip)} rewarded videos for a skip`),
      Tile('Unlocks paid by a video', Pct(share.unlock), 'shareUnlock', `${Int(rewarded.unlock)} rewarded videos for a chapter unlock`)),
    h('div', { class: 'grid' },
      ChartCard('Revenue per day', 'revenue', (w) => LineChart(w, labels, formats.map((f, i) => ({ name: f, values: byDay(f, 'revenue'), color: i })), { format: (v) => v.toFixed(v < 10 ? 2 : 0) }), series),
      ChartCard('Shows per day', 'shows', (w) => BarChart(w, labels, formats.map((f, i) => ({ name: f, values: byDay(f, 'shows'), color: i })), { stacked: true }), series)),
    Table({
      name: 'ads-totals', title: 'Per format', fileName: `ads-${context.packageId}-${context.from}-${context.to}`, rows: totals,
      columns: [
        { key: 'format', label: 'Format' },
        { key: 'requests', label: 'Requests', num: true, format: Int },
        { key: 'fills', label: 'Fills', num: true, format: Int },
        { key: 'fillRate', label: 'Fill rate', num: true, format: Pct },
        { key: 'shows', label: 'Shows', num: true, format: Int },
        { key: 'clicks', label: 'Clicks', num: true, format: Int },
        { key: 'rewards', label: 'Rewards', num: true, format: Int },
        { key: 'revenue', label: 'Revenue', num: true, format: Money },
      ],
    }),
    Table({
      name: 'ads-rewarded', title: 'Rewarded videos by purpose', fileName: `rewarded-${context.packageId}-${context.from}-${context.to}`,
      rows: ['hint', 'skip', 'unlock', 'other'].map((p) => ({ purpose: p, videos: rewarded[p] ?? 0, share: p === 'other' ? null : share[p] })),
      columns: [
        { key: 'purpose', label: 'Purpose' },
        { key: 'videos', label: 'Rewarded videos', num: true, format: Int },
        { key: 'share', label: 'Share of uses paid by a video', num: true, format: Pct },
      ],
    }),
    Table({
      name: 'ads-days', title: 'Per day and format', fileName: `ads-days-${context.packageId}-${context.from}-${context.to}`, rows: days,
      columns: [
        { key: 'day', label: 'Day' },
        { key: 'format', label: 'Format' },
        { key: 'requests', label: 'Requests', num: true, format: Int },
        { key: 'fills', label: 'Fills', num: true, format: Int },
        { key: 'fillRate', label: 'Fill rate', num: true, cell: (d) => (d.requests ? Pct(d.fills / d.requests) : '–'), csv: (d) => (d.requests ? d.fills / d.requests : '') },
        { key: 'shows', label: 'Shows', num: true, format: Int },
        { key: 'clicks', label: 'Clicks', num: true, format: Int },
        { key: 'rewards', label: 'Rewards', num: true, format: Int },
        { key: 'revenue', label: 'Revenue', num: true, format: Money },
      ],
    }));
}
