// The browser half of `scripts/web test`, and the page figures of
// `scripts/bench`: serves the built site on the loopback address, starts
// headless Chromium (WebGL 2 through SwiftShader) and drives it over the
// DevTools protocol with node's own WebSocket (node --experimental-websocket).
//
//   node --experimental-websocket scripts/web-test.mjs test SITE [SHOTS]
//   node --experimental-websocket scripts/web-test.mjs bench SITE
//
// `test` runs the checks below, prints one line per check and ends with
// "N passed, M failed" (exit status 1 when any failed); SHOTS, when given, is
// a folder for the screenshots taken at Low and High. `bench` prints
// "name value" lines: web_first_frame_s and web_frame_ms at Low and High.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const [mode, siteArg, shotsArg] = process.argv.slice(2);
if (!['test', 'bench'].includes(mode) || !siteArg) {
  console.error('usage: web-test.mjs test|bench SITE [SHOTS]');
  process.exit(2);
}
const site = path.resolve(siteArg);
const kWidth = 540, kHeight = 960;

// ---- a static server for the site, on a free loopback port ------------------
const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png',
};
function startServer() {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let file = path.normalize(path.join(site, decodeURIComponent(url.pathname)));
    if (!file.startsWith(site)) file = '';
    if (file && fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    if (!file || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- Chromium and the DevTools protocol --------------------------------------
function chromiumPath() {
  if (process.env.QUINDLE_CHROMIUM) return process.env.QUINDLE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (set QUINDLE_CHROMIUM)');
}

async function startBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quindle-chromium-'));
  const flags = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--disable-quic', '--hide-scrollbars', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
                 `--window-size=${kWidth},${kHeight}`, `--user-data-dir=${profile}`, '--remote-debugging-port=0',
                 'about:blank'];
  if (process.getuid?.() === 0) flags.unshift('--no-sandbox');
  const child = spawn(chromiumPath(), flags, { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr = (stderr + d).slice(-4000); });
  const portFile = path.join(profile, 'DevToolsActivePort');
  for (let i = 0; i < 300 && !fs.existsSync(portFile); ++i) await sleep(100);
  if (!fs.existsSync(portFile)) throw new Error('chromium did not start: ' + stderr);
  const [port, wsPath] = fs.readFileSync(portFile, 'utf8').trim().split('\n');
  const cdp = new Cdp(`ws://127.0.0.1:${port}${wsPath}`);
  await cdp.opened;
  return {
    cdp,
    close() {
      child.kill('SIGTERM');
      return new Promise((resolve) => {
        // Chromium's helpers may still write into the profile for a moment after it exits.
        child.on('exit', () => {
          fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
          resolve();
        });
        setTimeout(() => child.kill('SIGKILL'), 3000);
      });
    },
  };
}

class Cdp {
  constructor(url) {
    this.ws = new WebSocket(url);
    this.next = 1;
    this.pending = new Map();
    this.opened = new Promise((resolve, reject) => {
      this.ws.onopen = resolve;
      this.ws.onerror = reject;
    });
    // The pages' console lines and uncaught errors, by session.
    this.console = new Map();
    this.ws.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.method === 'Runtime.consoleAPICalled' || message.method === 'Runtime.exceptionThrown') {
        const lines = this.console.get(message.sessionId) || [];
        const p = message.params;
        lines.push(p.exceptionDetails ? 'exception: ' + (p.exceptionDetails.exception?.description || p.exceptionDetails.text)
                                      : p.args.map((a) => a.value ?? a.description ?? '').join(' '));
        this.console.set(message.sessionId, lines.slice(-50));
      }
      const waiting = message.id && this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(waiting.method + ': ' + message.error.message));
      else waiting.resolve(message.result);
    };
  }
  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    this.ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A tab of the browser at the phone's size.
async function openPage(browser, url, { touch = false } = {}) {
  const { cdp } = browser;
  const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: true });
  const send = (method, params) => cdp.send(method, params, sessionId);
  await send('Page.enable');
  await send('Runtime.enable');
  await send('Emulation.setDeviceMetricsOverride', { width: kWidth, height: kHeight, deviceScaleFactor: 1, mobile: touch });
  if (touch) await send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await send('Page.navigate', { url });
  const page = {
    send,
    async eval(expression) {
      const r = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
      if (r.exceptionDetails) throw new Error(expression + ': ' + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
      return r.result.value;
    },
    log() { return page.eval('window.quindle ? window.quindle.log.join("\\n") : ""'); },
    // Waits until a line of the game's log matches; returns the match.
    async waitForLog(pattern, seconds) {
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        const match = (await page.log()).match(pattern);
        if (match) return match;
        await sleep(250);
      }
      let tail = (await page.log()).split('\n').slice(-6).join(' | ');
      if (!tail) tail = 'console: ' + (cdp.console.get(sessionId) || []).slice(-6).join(' | ');
      throw new Error(`no log line matching ${pattern} within ${seconds} s (last: ${tail})`);
    },
    async screenshot() {
      const { data } = await send('Page.captureScreenshot', { format: 'png' });
      return Buffer.from(data, 'base64');
    },
    close() { return cdp.send('Target.closeTarget', { targetId }); },
  };
  return page;
}

// ---- pictures -----------------------------------------------------------------
// The pixels of an 8-bit RGB or RGBA PNG (what Chromium writes).
function decodePng(buffer) {
  let at = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at), kind = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6)) throw new Error('unexpected PNG format');
      type = body[9];
    } else if (kind === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const channels = type === 6 ? 4 : 3, stride = width * channels;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, pixels: out };
}

// The variance of the picture's luminance: near 0 for a blank (one-colour)
// frame, in the hundreds for a room.
function lumaVariance(png) {
  const { pixels, channels } = decodePng(png);
  let sum = 0, sumSquares = 0, n = 0;
  for (let i = 0; i < pixels.length; i += channels * 7) {
    const l = 0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2];
    sum += l;
    sumSquares += l * l;
    ++n;
  }
  const mean = sum / n;
  return sumSquares / n - mean * mean;
}

// ---- the checks ----------------------------------------------------------------
const kMinVariance = 40;

async function expectNotBlank(page, what, shotName) {
  const png = await page.screenshot();
  const variance = lumaVariance(png);
  if (shotsArg && shotName) {
    fs.mkdirSync(shotsArg, { recursive: true });
    fs.writeFileSync(path.join(shotsArg, shotName), png);
  }
  if (!(variance > kMinVariance)) throw new Error(`${what}: the frame is blank (luma variance ${variance.toFixed(1)})`);
  return variance;
}

async function autoplayLevels(browser, base, quality) {
  const page = await openPage(browser, `${base}?quality=${quality}&scene=Level1&autoplay=1&levels=4&trace=1&seed=1&sw=0`);
  try {
    await page.waitForLog(/scene Level1 loaded/, 60);
    await page.waitForLog(/autoplay: scene Level1: playing/, 30);
    await sleep(2500);
    await expectNotBlank(page, 'Level 1', `web-${quality}.png`);
    await page.waitForLog(/scene Level3 loaded/, 150);
    await page.waitForLog(/autoplay: scene Level3 completed/, 120);
    const log = await page.log();
    if (/\[E\]/.test(log)) throw new Error('the game logged errors: ' + log.split('\n').filter((l) => l.includes('[E]')).slice(0, 3).join(' | '));
  } finally {
    await page.close();
  }
}

async function quoteLevel(browser, base, quality) {
  const page = await openPage(browser, `${base}?quality=${quality}&scene=Level4&autoplay=1&levels=1&trace=1&seed=1&sw=0`);
  try {
    await page.waitForLog(/event OnQuoteAppearStarted/, 60);
    await sleep(3000);
    await expectNotBlank(page, 'the quote', `web-quote-${quality}.png`);
    await page.waitForLog(/autoplay: scene Level4 completed/, 120);
  } finally {
    await page.close();
  }
}

// A tap (a finger, or on a page without touch the mouse's left button).
async function tapThroughBoot(browser, base, { touch }) {
  const page = await openPage(browser, `${base}?quality=low&trace=1&sw=0`, { touch });
  try {
    await page.waitForLog(/scene Boot loaded/, 60);
    await sleep(1500);
    const x = kWidth / 2, y = kHeight / 2;
    if (touch) {
      await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
      await sleep(80);
      await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    } else {
      await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
      await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
      await sleep(80);
      await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
    }
    // The logo lasts eight seconds on its own; the tap ends it well before.
    const match = await page.waitForLog(/scene (?!Boot)(\w+) loaded at ([0-9.]+)/, 20);
    if (Number(match[2]) > 6.5) throw new Error(`the tap did not skip the logo (${match[1]} at ${match[2]} s)`);
  } finally {
    await page.close();
  }
}

// The development room, named in the address, with the development view on.
async function developmentRoom(browser, base) {
  const page = await openPage(browser, `${base}?quality=low&scene=DevRoom&debug=1&trace=1&sw=0`);
  try {
    await page.waitForLog(/scene DevRoom loaded/, 60);
    await page.waitForLog(/Development view on/, 10);
    await sleep(2000);
    await expectNotBlank(page, 'the development room', 'web-devroom.png');
  } finally {
    await page.close();
  }
}

async function progressSurvivesReload(browser, base) {
  const page = await openPage(browser, `${base}?quality=low&scene=Level1&autoplay=1&levels=1&trace=1&sw=0`);
  try {
    await page.waitForLog(/autoplay: scene Level1 completed/, 120);
    const completedAt = Date.now();
    await page.eval('window.quindle.persist()');
    const end = Date.now() + 15000;
    while ((await page.eval('window.quindle.savedAt')) < completedAt - 2000 && Date.now() < end) await sleep(200);
    const before = await page.eval('new TextDecoder().decode(FS.readFile("/save/prefs.json"))');
    await page.send('Page.navigate', { url: `${base}?quality=low&trace=1&sw=0` });
    await sleep(500);
    await page.waitForLog(/scene Boot loaded/, 60);
    const after = await page.eval('new TextDecoder().decode(FS.readFile("/save/prefs.json"))');
    const completed = (text) => JSON.parse(text);
    const a = completed(after), b = completed(before);
    const key = Object.keys(b).find((k) => /LevelCompleted|LastLevel|Completed/i.test(k));
    if (!key) throw new Error('the store after Level 1 holds no completion: ' + before.slice(0, 200));
    if (JSON.stringify(a[key]) !== JSON.stringify(b[key])) throw new Error(`${key} was ${JSON.stringify(b[key])}, after the reload ${JSON.stringify(a[key])}`);
  } finally {
    await page.close();
  }
}

// Page load to the first frame, and the frame times of Level 1 at a quality.
async function measure(browser, base, quality) {
  const page = await openPage(browser, `${base}?quality=${quality}&scene=Level1&sw=0`);
  try {
    const start = Date.now();
    while (!(await page.eval('window.quindle && window.quindle.firstFrameAt')) && Date.now() - start < 60000) await sleep(50);
    const firstFrame = await page.eval('(window.quindle.firstFrameAt) / 1000');
    await sleep(3000);
    // The gaps between the browser's animation frames over four seconds:
    // what the player sees (the game draws once each).
    const gaps = await page.eval(`new Promise((resolve) => {
      const gaps = []; let last = 0; const end = performance.now() + 4000;
      function tick(t) { if (last) gaps.push(t - last); last = t; if (t < end) requestAnimationFrame(tick); else resolve(gaps); }
      requestAnimationFrame(tick);
    })`);
    gaps.sort((x, y) => x - y);
    return { firstFrame, frameMs: gaps[Math.floor(gaps.length / 2)] };
  } finally {
    await page.close();
  }
}

async function main() {
  const server = await startServer();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await startBrowser();
  let passed = 0, failed = 0;
  try {
    if (mode === 'bench') {
      for (const quality of ['low', 'high']) {
        const m = await measure(browser, base, quality);
        if (quality === 'low') console.log(`web_first_frame_s ${m.firstFrame.toFixed(2)}`);
        console.log(`web_frame_ms_${quality} ${m.frameMs.toFixed(1)}`);
      }
      return;
    }
    const checks = [
      ['Level 1 to Level 3 by autoplay at Low', () => autoplayLevels(browser, base, 'low')],
      ['Level 1 to Level 3 by autoplay at High', () => autoplayLevels(browser, base, 'high')],
      ['the quote level at Low', () => quoteLevel(browser, base, 'low')],
      ['the quote level at High', () => quoteLevel(browser, base, 'high')],
      ['a touch tap skips the logo', () => tapThroughBoot(browser, base, { touch: true })],
      ['a mouse click skips the logo', () => tapThroughBoot(browser, base, { touch: false })],
      ['progress survives a reload', () => progressSurvivesReload(browser, base)],
      ['the development room with the development view', () => developmentRoom(browser, base)],
    ];
    const only = process.env.QUINDLE_WEB_CHECK;
    for (const [name, run] of checks) {
      if (only && !name.includes(only)) continue;
      const started = Date.now();
      try {
        await run();
        ++passed;
        console.log(`ok: ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      } catch (error) {
        ++failed;
        console.log(`FAILED: ${name}: ${error.message}`);
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  if (mode === 'test') {
    console.log(`browser: ${passed} passed, ${failed} failed`);
    process.exitCode = failed ? 1 : 0;
  }
}

main().catch((error) => {
  console.error('web-test: ' + error.message);
  process.exit(1);
});
