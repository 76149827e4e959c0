// The page around the game's wasm: starts it with the options the address
// allows, keeps the player's progress in IndexedDB, unlocks sound on the
// first touch, pauses while the tab is hidden, and runs offline through the
// service worker. docs/web.md describes it.
'use strict';

(function () {
  const statusLine = document.getElementById('status');
  const canvas = document.getElementById('canvas');
  // What the game printed, kept for the browser tests (and a look in the
  // console); the oldest lines go first once there are many.
  const log = [];
  const kMaxLogLines = 20000;
  function keep(line) {
    log.push(line);
    if (log.length > kMaxLogLines) log.splice(0, log.length - kMaxLogLines);
  }

  // Options taken from the address, each checked against what it may be:
  // nothing from the address reaches the game unchecked.
  const query = new URLSearchParams(location.search);
  const args = [];
  const quality = query.get('quality');
  if (quality === 'low' || quality === 'medium' || quality === 'high') args.push('--quality', quality);
  const scene = query.get('scene');
  if (scene && /^[A-Za-z][A-Za-z0-9]{0,40}$/.test(scene)) args.push('--scene', scene);
  if (query.get('autoplay') === '1') {
    args.push('--autoplay');
    const levels = query.get('levels');
    if (levels && /^[1-9][0-9]?$/.test(levels)) args.push('--autoplay-levels', levels);
  }
  if (query.get('trace') === '1') args.push('--trace-events');
  if (query.get('debug') === '1') args.push('--debug-draw');
  const seed = query.get('seed');
  if (seed && /^[0-9]{1,9}$/.test(seed)) args.push('--seed', seed);
  // The window is the page's: its size in CSS pixels (the game draws at the
  // device's pixel ratio inside it).
  args.push('--window', Math.max(64, innerWidth) + 'x' + Math.max(64, innerHeight));

  const kSaveFolder = '/save';
  let saving = false;
  let saveAgain = false;
  // Writes what changed in the save folder to IndexedDB (one write at a time).
  function persist() {
    if (typeof FS === 'undefined' || !window.quindle.storeReady) return;
    if (saving) {
      saveAgain = true;
      return;
    }
    saving = true;
    FS.syncfs(false, function (error) {
      saving = false;
      if (error) console.warn('quindle: progress not saved to the browser storage:', error);
      else window.quindle.savedAt = Date.now();
      if (saveAgain) {
        saveAgain = false;
        persist();
      }
    });
  }

  // Sound may start only after the player touched the page; SDL's audio
  // context is resumed on the first touch, click or key.
  function unlockSound() {
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'running') {
      for (const type of ['pointerdown', 'touchend', 'keydown']) removeEventListener(type, unlockSound, true);
    }
  }
  for (const type of ['pointerdown', 'touchend', 'keydown']) addEventListener(type, unlockSound, true);

  function unpack(folder) {
    for (const name of FS.readdir(folder)) {
      if (name === '.' || name === '..') continue;
      const path = folder + '/' + name;
      if (FS.isDir(FS.stat(path).mode)) {
        unpack(path);
      } else {
        const bytes = FS.readFile(path);
        FS.unlink(path);
        FS.writeFile(path, bytes);
      }
    }
  }

  let running = false;
  document.addEventListener('visibilitychange', function () {
    if (!running) return;
    if (document.hidden) {
      Module._quindle_web_pause();
      persist();
    } else {
      Module._quindle_web_resume();
    }
  });
  addEventListener('pagehide', persist);

  window.quindle = { log: log, args: args, storeReady: false, firstFrameAt: 0, savedAt: 0, persist: persist };

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (text) {
      keep(text);
      console.log(text);
    },
    printErr: function (text) {
      keep(text);
      console.warn(text);
    },
    setStatus: function (text) {
      if (text) statusLine.textContent = text.replace(/\(([0-9]+)\/([0-9]+)\)/, function (all, got, total) {
        return '(' + Math.round((100 * got) / total) + ' %)';
      });
    },
    // The save folder lives in IndexedDB: read back before the game starts.
    preRun: [function () {
      FS.mkdir(kSaveFolder);
      FS.mount(IDBFS, {}, kSaveFolder);
      ENV.QUINDLE_PREFS = kSaveFolder + '/prefs.json';
      addRunDependency('quindle-store');
      FS.syncfs(true, function (error) {
        if (error) console.warn('quindle: saved progress could not be read from the browser storage:', error);
        window.quindle.storeReady = true;
        removeRunDependency('quindle-store');
      });
    }],
    onRuntimeInitialized: function () {
      // The bundle's files arrive LZ4-compressed, as nodes that read but
      // cannot be opened the way realpath() opens a file, so every check of
      // where a file really lies would fail: each becomes a plain in-memory
      // file first (a few milliseconds).
      const started = performance.now();
      unpack('/quindle');
      unpack('/usr/share/fonts');
      console.log('quindle: assets unpacked in ' + Math.round(performance.now() - started) + ' ms');
      statusLine.classList.add('gone');
      running = true;
      // Progress is written to IndexedDB soon after the game saves it.
      setInterval(persist, 1000);
      try {
        Module.callMain(args);
      } finally {
        // The game's first frame runs in the next animation frame, before
        // this callback (registered after it).
        requestAnimationFrame(function () {
          window.quindle.firstFrameAt = performance.now();
        });
      }
    },
  };

  if ('serviceWorker' in navigator && location.protocol !== 'file:' && query.get('sw') !== '0') {
    addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function (error) {
        console.warn('quindle: no offline play:', error);
      });
    });
  }
})();
