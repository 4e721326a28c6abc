'use strict';
// Playing a level as a player would: the planner's touches (the page hook's
// gestures), drawn as pointer strokes until the level is won.
const { Sleep } = require('./game-page');

const LEVEL_KEY = 'mLevelMax';
const MAX_ATTEMPTS = 3;

function Summary(state) {
  if (!state) return String(state);
  return JSON.stringify({ scene: state.scene, time: state.time, frames: state.frames, [LEVEL_KEY]: state.settings && state.settings[LEVEL_KEY] });
}

// Plays the level in play with the planner's touches until `won` says so,
// as mouse strokes or (`{ touch: true }`) finger strokes.
async function PlayLevel(page, won, { touch = false } = {}) {
  for (let attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
    const plan = await page.Hook(`gestures(${attempt})`);
    if (!plan || plan.gestures.length === 0) throw new Error(`the page hook planned no touches: ${JSON.stringify(plan)}`);
    console.log(`   ${plan.chapter} level ${plan.level} (${plan.mode}), attempt ${attempt + 1}: ${plan.gestures.length} stroke(s), ${plan.gestures.reduce((n, g) => n + g.frames.length, 0)} frames`);
    for (const gesture of plan.gestures) {
      await (touch ? page.TouchStroke(gesture.frames) : page.MouseStroke(gesture.frames));
      await Sleep(gesture.settle * 1000 + 100);
      const state = await page.State();
      if (won(state)) return state;
    }
    const state = await page.WaitFor('the win', async () => won(await page.State()) && (await page.State()), { timeoutMs: 2000 }).catch(() => null);
    if (state) return state;
  }
  throw new Error(`level not won after ${MAX_ATTEMPTS} attempts; last state ${Summary(await page.State())}`);
}

module.exports = { PlayLevel, Summary, LEVEL_KEY };
