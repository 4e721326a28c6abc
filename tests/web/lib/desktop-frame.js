'use strict';
// The desktop build's frame at a given game time: its app run headless on a
// fresh data folder, with a fixed step that lands exactly on that time.
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const RUN_TIMEOUT_MS = 60000;

// The app and its cooked content in a desktop build folder; throws when missing.
function DesktopApp(buildDir) {
  const app = path.join(buildDir, 'app');
  if (!fs.existsSync(app))
    throw new Error(
      `no desktop app at ${app}: build the desktop build first (scripts/build.sh), or configure build-web with -DGAME_DESKTOP_BUILD=<desktop build folder>`,
    );
  return { app, content: path.join(buildDir, 'content') };
}

// Steps of about 1/60 s whose sum is `seconds`.
function StepFor(seconds) {
  const steps = Math.max(1, Math.round(seconds * 60));
  return seconds / steps;
}

// The PNG of the desktop frame after `seconds` of game time from a first
// launch, and the --dump-state document of that moment.
function DesktopFrame(buildDir, seconds, extraArgs = []) {
  const { app, content } = DesktopApp(buildDir);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'web-test-desktop-'));
  try {
    const shot = path.join(work, 'frame.png');
    const dump = path.join(work, 'state.json');
    const dt = StepFor(seconds);
    const args = ['--headless', '--data-dir', path.join(work, 'data'), '--log-level', 'error', '--fixed-dt', dt.toPrecision(17),
      '--seconds', seconds.toPrecision(17), '--screenshot', shot, '--dump-state', dump, ...extraArgs];
    const env = { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' };
    if (!env.GAME_COOKED_DIR && fs.existsSync(content)) env.GAME_COOKED_DIR = content;
    const run = spawnSync(app, args, { env, timeout: RUN_TIMEOUT_MS, encoding: 'utf8' });
    if (run.error || run.status !== 0 || !fs.existsSync(shot))
      throw new Error(`the desktop app failed (${run.error || `exit ${run.status}`}): ${app} ${args.join(' ')}\n${run.stderr}`);
    return { png: fs.readFileSync(shot), state: JSON.parse(fs.readFileSync(dump, 'utf8')), fixedDt: dt };
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

module.exports = { DesktopFrame, DesktopApp, StepFor };
