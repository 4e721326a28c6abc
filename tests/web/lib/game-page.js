'use strict';
// The game's page as the tests see it: the page hook's answers, waits with
// time limits, real pointer input (mouse and touch events through the
// DevTools protocol) at frame pixels, and screenshots of the frame.
const FRAME = { width: 720, height: 1280 };

function Sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

class GamePage {
  constructor(client) {
    this.client = client;
    this.console = [];
    this.errors = [];
    client.Runtime.consoleAPICalled(({ type, args }) => {
      this.Note(`[${type}] ` + args.map((a) => (a.value !== undefined ? String(a.value) : a.description || a.type)).join(' '));
    });
    client.Runtime.exceptionThrown(({ exceptionDetails: d }) => {
      const text = (d.exception && d.exception.description) || d.text;
      this.errors.push(text);
      this.Note(`[exception] ${text}`);
    });
  }

  Note(line) {
    this.console.push(line);
    if (this.console.length > 400) this.console.shift();
  }

  // The page's last console lines, for a failure message.
  ConsoleTail(lines = 40) {
    return this.console.slice(-lines).join('\n');
  }

  async Evaluate(expression, { awaitPromise = false, timeoutMs = 10000 } = {}) {
    const reply = await Promise.race([
      this.client.Runtime.evaluate({ expression, awaitPromise, returnByValue: true }),
      Sleep(timeoutMs).then(() => {
        throw new Error(`the page did not answer within ${timeoutMs} ms: ${expression.slice(0, 120)}`);
      }),
    ]);
    if (reply.exceptionDetails) {
      const d = reply.exceptionDetails;
      throw new Error(`in the page: ${(d.exception && d.exception.description) || d.text} (evaluating ${expression.slice(0, 120)})`);
    }
    return reply.result.value;
  }

  // Resolves once the new document has loaded (its scripts fetched).
  async Loaded(navigate, timeoutMs = 60000) {
    const loaded = this.client.Page.loadEventFired();
    await navigate();
    await Promise.race([
      loaded,
      Sleep(timeoutMs).then(() => {
        throw new Error(`the page did not load within ${timeoutMs} ms`);
      }),
    ]);
  }

  async Open(url) {
    this.console.length = 0;
    await this.Loaded(() => this.client.Page.navigate({ url }));
  }

  async Reload() {
    await this.Loaded(() => this.client.Page.reload({ ignoreCache: true }));
  }

  // A page hook call (see app/web/page-hook.js); undefined until the hook is
  // ready, and while the page is between two documents.
  async Hook(call) {
    try {
      return await this.Evaluate(`(window.Module && Module.gameHook && Module.gameHook.ready()) ? Module.gameHook.${call} : undefined`);
    } catch (e) {
      if (/navigated or closed|context was destroyed|Cannot find context/.test(e.message)) return undefined;
      throw e;
    }
  }

  async State() {
    return this.Hook('state()');
  }

  // Polls `probe` (async, returns a truthy value when done) every `everyMs`
  // until `timeoutMs`; throws with `what` and the last thing `describe` says.
  async WaitFor(what, probe, { timeoutMs = 30000, everyMs = 50, describe } = {}) {
    const end = Date.now() + timeoutMs;
    let last;
    for (;;) {
      last = await probe();
      if (last) return last;
      if (Date.now() > end) {
        const detail = describe ? await describe().catch((e) => String(e)) : '';
        throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${detail ? `\n  last seen: ${detail}` : ''}`);
      }
      await Sleep(everyMs);
    }
  }

  // Resolves after the page's next `count` animation frames.
  async Frames(count = 1) {
    await this.Evaluate(
      `new Promise((resolve) => { const raf = window.__untimedRaf || requestAnimationFrame; let n = ${count};` +
        ` const tick = () => (--n <= 0 ? resolve(true) : raf(tick)); raf(tick); })`,
      { awaitPromise: true },
    );
  }

  // Where the 720x1280 frame is on the page (CSS pixels): the canvas's
  // rectangle with the frame fitted inside it, centred.
  async FrameRect() {
    const rect = await this.Evaluate(`(() => {
      const canvas = (window.Module && Module.canvas) || document.querySelector('canvas');
      if (!canvas) return null;
      const r = canvas.getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    })()`);
    if (!rect || rect.width <= 0 || rect.height <= 0) throw new Error('the page shows no canvas');
    const scale = Math.min(rect.width / FRAME.width, rect.height / FRAME.height);
    const width = FRAME.width * scale;
    const height = FRAME.height * scale;
    return { x: rect.x + (rect.width - width) / 2, y: rect.y + (rect.height - height) / 2, width, height, scale };
  }

  static ToPage(rect, [fx, fy]) {
    return { x: rect.x + fx * rect.scale, y: rect.y + fy * rect.scale };
  }

  // One finger stroke by the mouse: pressed at the first point, one move per
  // animation frame, released a frame after the last (as the desktop
  // autoplay queues them).
  async MouseStroke(points) {
    const { Input } = this.client;
    const rect = await this.FrameRect();
    const at = points.map((p) => GamePage.ToPage(rect, p));
    await Input.dispatchMouseEvent({ type: 'mouseMoved', x: at[0].x, y: at[0].y, buttons: 0 });
    await Input.dispatchMouseEvent({ type: 'mousePressed', x: at[0].x, y: at[0].y, button: 'left', buttons: 1, clickCount: 1 });
    for (const p of at.slice(1)) {
      await this.Frames(1);
      await Input.dispatchMouseEvent({ type: 'mouseMoved', x: p.x, y: p.y, button: 'left', buttons: 1 });
    }
    await this.Frames(1);
    const end = at[at.length - 1];
    await Input.dispatchMouseEvent({ type: 'mouseReleased', x: end.x, y: end.y, button: 'left', buttons: 0, clickCount: 1 });
  }

  // The same stroke by one finger: touch start, one move per animation
  // frame, the end a frame after the last.
  async TouchStroke(points) {
    const { Input } = this.client;
    const rect = await this.FrameRect();
    const at = points.map((p) => GamePage.ToPage(rect, p));
    await Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [{ x: at[0].x, y: at[0].y, id: 1 }] });
    for (const p of at.slice(1)) {
      await this.Frames(1);
      await Input.dispatchTouchEvent({ type: 'touchMove', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
    }
    await this.Frames(1);
    await Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
  }

  // A tap by touch at a frame pixel: the finger down, and up two frames later.
  async TouchTap(point) {
    const { Input } = this.client;
    const p = GamePage.ToPage(await this.FrameRect(), point);
    await Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
    await this.Frames(2);
    await Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
  }

  // The frame as the page shows it, a PNG of 720x1280 pixels.
  async Screenshot() {
    const rect = await this.FrameRect();
    const { data } = await this.client.Page.captureScreenshot({
      format: 'png',
      clip: { x: rect.x, y: rect.y, width: rect.width, height: rect.height, scale: 1 / rect.scale },
      captureBeyondViewport: false,
    });
    return Buffer.from(data, 'base64');
  }
}

module.exports = { GamePage, FRAME, Sleep };
