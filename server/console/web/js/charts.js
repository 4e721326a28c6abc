// Line, bar and funnel charts drawn as SVG in the page, sized to their card and
// redrawn when it changes width. Colours come from the theme's CSS variables.
import { h, s, Int } from './dom.js';

const HEIGHT = 220;
const PAD = { left: 48, right: 12, top: 12, bottom: 28 };

// A step of 1, 2 or 5 times a power of ten giving about four grid lines, and
// the axis top as a whole number of steps.
function Scale(value, whole = false) {
  if (!(value > 0)) return { max: 1, step: 0.25 };
  const raw = value / 4;
  const power = 10 ** Math.floor(Math.log10(raw));
  let step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
  if (whole) step = Math.max(1, Math.ceil(step));
  return { max: Math.ceil(value / step - 1e-9) * step, step };
}

function Ticks({ max, step }) {
  const count = Math.round(max / step);
  return Array.from({ length: count + 1 }, (_, i) => step * i);
}

function ShortNumber(value) {
  if (Math.abs(value) >= 1e6) return `${+(value / 1e6).toFixed(1)}M`;
  if (Math.abs(value) >= 1e4) return `${+(value / 1e3).toFixed(1)}k`;
  return String(+value.toFixed(2));
}

// Which of the x labels to print so that they do not overlap.
function LabelStep(count, width) {
  return Math.max(1, Math.ceil(count / Math.max(1, Math.floor(width / 64))));
}

function Frame(width, scale, labels, xOf, format) {
  const { max } = scale;
  const plotBottom = HEIGHT - PAD.bottom;
  const yOf = (v) => plotBottom - ((plotBottom - PAD.top) * v) / max;
  const grid = Ticks(scale).map((t) => [
    s('line', { class: 'grid', x1: PAD.left, x2: width - PAD.right, y1: yOf(t), y2: yOf(t) }),
    s('text', { class: 'axis', x: PAD.left - 6, y: yOf(t) + 4, 'text-anchor': 'end' }, format(t)),
  ]);
  const step = LabelStep(labels.length, width - PAD.left - PAD.right);
  // A label that would run past the right edge ends at its point instead.
  const xLabels = labels.map((label, i) => (i % step === 0
    ? s('text', { class: 'axis', x: xOf(i), y: HEIGHT - 8, 'text-anchor': xOf(i) + 20 > width ? 'end' : 'middle' }, ShortLabel(label)) : null));
  return { yOf, parts: [grid, xLabels] };
}

// Every day from the first to the last, so a day without data shows as a gap.
export function EveryDay(days) {
  const sorted = [...days].sort();
  if (!sorted.length) return [];
  const out = [];
  for (let at = Date.parse(`${sorted[0]}T00:00:00Z`), end = Date.parse(`${sorted[sorted.length - 1]}T00:00:00Z`); at <= end && out.length < 3700; at += 86400000) {
    out.push(new Date(at).toISOString().slice(0, 10));
  }
  return out;
}

// "2027-01-04" reads as "01-04" under an axis.
function ShortLabel(label) {
  return /^\d{4}-\d\d-\d\d$/.test(label) ? label.slice(5) : String(label);
}

function Legend(series) {
  return h('ul', { class: 'legend' }, series.map((one, i) => h('li', null, h('span', { class: `swatch c${one.color ?? i}` }), one.name)));
}

function Empty(width) {
  return s('svg', { class: 'chart', width, height: 60, viewBox: `0 0 ${width} 60`, role: 'img' },
    s('text', { class: 'axis', x: width / 2, y: 34, 'text-anchor': 'middle' }, 'No data in this range'));
}

// series: [{name, values: [number|null], color?}], one value per label.
export function LineChart(width, labels, series, { format = ShortNumber } = {}) {
  if (!labels.length) return Empty(width);
  const values = series.flatMap((one) => one.values.filter((v) => v !== null && v !== undefined));
  const scale = Scale(Math.max(0, ...values), values.every(Number.isInteger));
  const span = width - PAD.left - PAD.right;
  const xOf = (i) => PAD.left + (labels.length === 1 ? span / 2 : (span * i) / (labels.length - 1));
  const { yOf, parts } = Frame(width, scale, labels, xOf, format);
  const lines = series.map((one, k) => {
    const color = `c${one.color ?? k}`;
    let path = '';
    one.values.forEach((v, i) => {
      if (v === null || v === undefined) return;
      path += `${path && one.values[i - 1] !== null && one.values[i - 1] !== undefined ? 'L' : 'M'}${xOf(i).toFixed(1)},${yOf(v).toFixed(1)}`;
    });
    const dots = one.values.map((v, i) => (v === null || v === undefined ? null
      : s('circle', { class: `dot ${color}`, cx: xOf(i), cy: yOf(v), r: labels.length > 40 ? 1.5 : 3 }, s('title', null, `${labels[i]} · ${one.name}: ${format(v)}`))));
    return s('g', null, s('path', { class: `line ${color}`, d: path }), dots);
  });
  return s('svg', { class: 'chart', width, height: HEIGHT, viewBox: `0 0 ${width} ${HEIGHT}`, role: 'img' }, parts, lines);
}

// Bars per label, side by side per series (or stacked).
export function BarChart(width, labels, series, { stacked = false, format = ShortNumber } = {}) {
  if (!labels.length) return Empty(width);
  const totals = labels.map((_, i) => (stacked ? series.reduce((sum, one) => sum + (one.values[i] || 0), 0) : Math.max(0, ...series.map((one) => one.values[i] || 0))));
  const scale = Scale(Math.max(0, ...totals), totals.every(Number.isInteger));
  const band = (width - PAD.left - PAD.right) / labels.length;
  const xOf = (i) => PAD.left + band * (i + 0.5);
  const { yOf, parts } = Frame(width, scale, labels, xOf, format);
  const inner = Math.max(1, band * 0.72);
  const bars = labels.map((label, i) => {
    let base = 0;
    return series.map((one, k) => {
      const v = one.values[i] || 0;
      const w = stacked ? inner : inner / series.length;
      const x = stacked ? xOf(i) - inner / 2 : xOf(i) - inner / 2 + w * k;
      const y0 = yOf(base);
      const y1 = yOf(base + v);
      if (stacked) base += v;
      return s('rect', { class: `bar c${one.color ?? k}`, x, y: y1, width: Math.max(1, w - 1), height: Math.max(0, y0 - y1) }, s('title', null, `${label} · ${one.name}: ${format(v)}`));
    });
  });
  return s('svg', { class: 'chart', width, height: HEIGHT, viewBox: `0 0 ${width} ${HEIGHT}`, role: 'img' }, parts, bars);
}

// Per level: started behind, won in front of it, passed first time in front of
// that, so the drop from level to level and within a level reads at once.
export function FunnelChart(width, levels) {
  if (!levels.length) return Empty(width);
  const scale = Scale(Math.max(0, ...levels.map((l) => l.started)), true);
  const band = (width - PAD.left - PAD.right) / levels.length;
  const xOf = (i) => PAD.left + band * (i + 0.5);
  const { yOf, parts } = Frame(width, scale, levels.map((l) => `L${l.level}`), xOf, ShortNumber);
  const layers = [['started', 0.8, 'c0 soft'], ['won', 0.56, 'c0'], ['passedFirstTime', 0.32, 'c1']];
  const bars = levels.map((l, i) => layers.map(([key, share, color]) => {
    const w = Math.max(1, band * share);
    const y = yOf(l[key] || 0);
    return s('rect', { class: `bar ${color}`, x: xOf(i) - w / 2, y, width: w, height: Math.max(0, yOf(0) - y) },
      s('title', null, `Level ${l.level}: started ${Int(l.started)}, won ${Int(l.won)}, passed first time ${Int(l.passedFirstTime)}, replayed ${Int(l.replayed)}`));
  }));
  return s('svg', { class: 'chart', width, height: HEIGHT, viewBox: `0 0 ${width} ${HEIGHT}`, role: 'img' }, parts, bars);
}

// A card whose chart follows the card's width.
export function ChartCard(title, name, draw, legendSeries) {
  const holder = h('div', { class: 'chart-holder' });
  const card = h('section', { class: 'card', 'data-chart': name }, h('header', { class: 'card-head' }, h('h3', null, title)), holder, legendSeries ? Legend(legendSeries) : null);
  let drawnWidth = -1;
  const redraw = () => {
    const width = Math.max(240, Math.floor(holder.clientWidth || 600));
    if (width === drawnWidth) return;
    drawnWidth = width;
    holder.replaceChildren(draw(width));
  };
  new ResizeObserver(redraw).observe(holder);
  requestAnimationFrame(redraw);
  return card;
}
