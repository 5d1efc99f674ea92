// The page in headless Chromium against the native viewer: the same screen
// byte for byte, the pages flipping, messages and exit codes, and a
// screenshot for a person to look at.
//   node --test tests/web/      (after tools/build-web and the native build)
// TAVIREN_NATIVE names the native binary (build/release/taviren),
// TAVIREN_WEB_PAGE the built page (build/web) and TAVIREN_WEB_OUT the
// folder for the screenshot (build/web-tests).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

import { cutShort, makeJpeg, withDeclaredSize, withPaletteHint } from "./pictures.mjs";
import { readPng } from "./png.mjs";
import { serve } from "./server.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const NATIVE = process.env.TAVIREN_NATIVE ?? join(ROOT, "build/release/taviren");
const PAGE = process.env.TAVIREN_WEB_PAGE ?? join(ROOT, "build/web");
const OUT = process.env.TAVIREN_WEB_OUT ?? join(ROOT, "build/web-tests");
const CHROMIUM = process.env.TAVIREN_CHROMIUM ?? "/usr/bin/chromium";

let server, browser, work;

before(async () => {
  server = await serve(PAGE);
  browser = await chromium.launch({ executablePath: CHROMIUM, args: ["--no-sandbox"] });
  work = mkdtempSync(join(tmpdir(), "taviren-web-"));
  mkdirSync(OUT, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// What the native viewer makes of a file in the work folder: its messages,
// English lines, exit code, screen and both pages as RGB. In Japanese, as
// the page speaks in a Japanese browser (openPage), unless args say.
function native(name, args) {
  const r = spawnSync(NATIVE, ["--display=none", "--charset=utf-8", "--lang=ja", "--screen=n-screen.png", "--pages=n",
                               ...args, name], { cwd: work, encoding: "utf8" });
  const png = (file) => readPng(readFileSync(join(work, file))).rgb;
  // The screen files exist only once the picture display was set up.
  const set_up = existsSync(join(work, "n-screen.png"));
  const result = {
    code: r.status,
    // The port rings the bell with a BEL among the messages; the page has
    // no bell.
    messages: r.stdout.replaceAll("\x07", ""),
    explanations: r.stderr.split("\n").filter((l) => l.startsWith("taviren: ")).map((l) => l.slice(9)),
    screen: set_up ? png("n-screen.png") : null,
    pages: set_up ? [png("n-0.png"), png("n-1.png")] : null,
  };
  rmSync(join(work, "n-screen.png"), { force: true });
  return result;
}

// A fresh page in a Japanese browser, the sample shown.
async function openPage(options = {}, address = server.url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "ja-JP", ...options });
  const page = await context.newPage();
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(address);
  await shown(page, "evening.jpg");
  return { page, context, requests, errors };
}

async function shown(page, name) {
  const run = await page.waitForFunction((n) => window.taviren.lastRun?.name === n && window.taviren.lastRun, name,
                                         { timeout: 60000 });
  return run.jsonValue();
}

// The native viewer's arguments as the page's controls.
async function setControls(page, args) {
  for (const arg of args) {
    if (arg === "--search") {
      await page.selectOption("#option-p", "search");
      continue;
    }
    const fit = /^--fit(=grow)?$/.exec(arg);
    if (fit) {
      await page.selectOption("#option-fit", fit[1] ? "grow" : "shrink");
      continue;
    }
    const [, letter, value] = /^-([a-z])(-?\d+)$/.exec(arg);
    const control = page.locator(`#option-${letter}`);
    if ((await control.evaluate((e) => e.tagName)) === "SELECT") {
      await control.selectOption(value);
    } else {
      // Typed, then left, as a person does: leaving the field commits it.
      await control.fill(value);
      await control.blur();
    }
  }
}

// Opens a file with the page's own file picker, and waits for its run.
async function openFile(page, name, bytes, beside) {
  // The name may be that of the run before.
  await page.evaluate(() => { window.taviren.lastRun = null; });
  const files = [{ name, mimeType: "image/jpeg", buffer: bytes }];
  if (beside) files.push({ name: beside.name, mimeType: "application/octet-stream", buffer: beside.bytes });
  await page.setInputFiles("#file-input", files);
  return shown(page, name);
}

async function canvasRgb(page) {
  const base64 = await page.evaluate(() => {
    const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 640, 400).data;
    const rgb = new Uint8Array(640 * 400 * 3);
    for (let i = 0, j = 0; i < data.length; i += 4, j += 3) rgb.set(data.subarray(i, i + 3), j);
    let text = "";
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, "base64");
}

// FNV-1a of RGB bytes: the same in the page and here.
function fnv(bytes) {
  let h = 0x811c9dc5;
  for (const b of bytes) h = Math.imul(h ^ b, 0x01000193) >>> 0;
  return h;
}

// The next count animation frames: which page each showed, and the hash
// of the canvas's RGB then.
async function shownFrames(page, count) {
  return page.evaluate((count) => new Promise((done) => {
    const seen = [];
    window.taviren.onFrame = (shown) => {
      const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 640, 400).data;
      let h = 0x811c9dc5;
      for (let i = 0; i < data.length; ++i) if ((i & 3) !== 3) h = Math.imul(h ^ data[i], 0x01000193) >>> 0;
      seen.push({ shown, hash: h });
      if (seen.length === count) {
        window.taviren.onFrame = null;
        done(seen);
      }
    };
  }), count);
}

function assertSameRgb(actual, expected, what) {
  if (actual.equals(expected)) return;
  let differing = 0, first = -1;
  for (let i = 0; i < expected.length; i += 3) {
    if (actual.compare(expected, i, i + 3, i, i + 3) !== 0) {
      differing += 1;
      if (first < 0) first = i / 3;
    }
  }
  assert.fail(`${what}: ${differing} pixels differ, the first at x=${first % 640} y=${Math.floor(first / 640)}`);
}

async function pageTexts(page) {
  return page.evaluate(() => ({
    messages: document.getElementById("messages").textContent,
    explanations: Array.from(document.querySelectorAll("#explanations p"), (p) => p.textContent),
    exitCode: document.getElementById("exit-code").textContent,
  }));
}

const hintColours = Array.from({ length: 16 }, (_, i) => [16 * i, 255 - 16 * i, 40 + 8 * i]);
const sample = readFileSync(join(ROOT, "samples/evening.jpg"));

// Each picture and option set, the screen with the mean switch on against
// the native --screen file, the messages against its standard output and
// the English lines against its standard error. nativeArgs: what the
// native viewer is given besides args; searched: the run searches its
// palette, and both pages are checked too.
const CASES = [
  { what: "the sample, prescanned and optimised (two passes)", name: "evening.jpg", bytes: sample, args: [] },
  {
    what: "a 4:4:4 picture wider than the screen as placed, other routine, error and flicker limits, offset",
    name: "wide.jpg", bytes: () => makeJpeg(800, 480, { seed: 7, sample: "1x1", quality: 95 }),
    args: ["-p3", "-e400", "-w100", "-s1", "-o40"], fit: "none",
  },
  { what: "monochrome", name: "mono.jpg", bytes: () => makeJpeg(640, 400, { seed: 2 }), args: ["-m1"] },
  {
    what: "a palette hint, shown in one pass", name: "hinted.jpg",
    bytes: () => withPaletteHint(makeJpeg(640, 400, { seed: 3 }), hintColours), args: ["-i2"],
  },
  { what: "a photo fitted into the screen", name: "photo.jpg", bytes: () => makeJpeg(1200, 900, { seed: 5 }), args: ["--fit"] },
  { what: "half size", name: "half.jpg", bytes: () => makeJpeg(960, 600, { seed: 9 }), args: ["-m2", "-p1"] },
  {
    what: "a progressive file, converted to baseline first", name: "progressive.jpg",
    bytes: () => makeJpeg(640, 400, { seed: 15, coding: ["-progressive"] }), args: [], nativeArgs: ["--transcode"],
  },
  {
    what: "an arithmetic-coded photo, converted and fitted", name: "arithmetic.jpg",
    bytes: () => makeJpeg(900, 600, { seed: 17, coding: ["-arithmetic"] }), args: [], nativeArgs: ["--transcode", "--fit"],
  },
  {
    what: "the palette of the .rgb file opened with the picture", name: "lake.jpg", bytes: sample, args: ["-p0"],
    beside: { name: "lake.rgb", bytes: readFileSync(join(ROOT, "samples/evening.rgb")) },
  },
  {
    what: "the searched palette", name: "searched.jpg", bytes: () => makeJpeg(640, 400, { seed: 19 }),
    args: ["--search"], searched: true,
  },
  // Nothing to search: the run says so, and shows what it shows without.
  {
    what: "--search in monochrome", name: "mono-search.jpg", bytes: () => makeJpeg(640, 400, { seed: 2 }),
    args: ["-m1", "--search"],
  },
  {
    what: "--search with a palette hint", name: "hinted-search.jpg",
    bytes: () => withPaletteHint(makeJpeg(640, 400, { seed: 3 }), hintColours), args: ["--search"],
  },
];

// Both builds, the SIMD one and the plain one, give the same bytes.
for (const kernels of ["simd", "plain"]) {
  test(`the screen with the mean switch on equals the native --screen file (${kernels} kernels)`, async () => {
    const address = `${server.url}?kernels=${kernels}`;
    const { page, context, requests, errors } = await openPage({}, address);
    try {
      for (const c of CASES) {
        const bytes = typeof c.bytes === "function" ? c.bytes() : c.bytes;
        writeFileSync(join(work, c.name), bytes);
        if (c.beside) writeFileSync(join(work, c.beside.name), c.beside.bytes);
        const expected = native(c.name, [...c.args, ...(c.nativeArgs ?? [])]);
        assert.equal(expected.code, 0, `${c.what}: the native run`);
        // Each case from the defaults, not from the controls the last one left.
        await page.evaluate(() => localStorage.clear());
        await page.goto(address);
        await shown(page, "evening.jpg");
        await setControls(page, c.args);
        if (c.fit) await page.selectOption("#option-fit", c.fit);
        const run = await openFile(page, c.name, bytes, c.beside);
        assert.deepEqual([run.code, run.kernels], [0, kernels], c.what);
        await page.check("#mean-switch");
        assertSameRgb(await canvasRgb(page), expected.screen, c.what);
        const texts = await pageTexts(page);
        assert.equal(texts.messages, expected.messages, `${c.what}: messages`);
        assert.deepEqual(texts.explanations, expected.explanations, `${c.what}: English lines`);
        if (!c.searched) {
          assert.equal(run.searchMs, null, `${c.what}: no search time`);
          continue;
        }
        // The pages as the canvas flips them, and the search's time in the
        // status line.
        await page.uncheck("#mean-switch");
        const frames = await shownFrames(page, 4);
        assert.deepEqual(new Set(frames.map((f) => f.shown)), new Set([0, 1]), `${c.what}: both pages shown`);
        for (const f of frames) assert.equal(f.hash, fnv(expected.pages[f.shown]), `${c.what}: page ${f.shown}`);
        assert.ok(run.searchMs > 0, `${c.what}: the search took ${run.searchMs} ms`);
        const status = await page.textContent("#status");
        assert.ok(status.includes(`palette search ${run.searchMs.toFixed(0)} ms`), status);
      }
      // Nothing but the page's own files was asked for.
      for (const url of requests) assert.ok(url.startsWith(server.url) || /^(data|blob):/.test(url), url);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

test("without the switch consecutive animation frames show the two pages in turn", async () => {
  const { page, context } = await openPage();
  try {
    const expected = native("evening.jpg", []);
    await page.uncheck("#mean-switch");
    const frames = await shownFrames(page, 8);
    const pageHashes = expected.pages.map(fnv);
    assert.notEqual(pageHashes[0], pageHashes[1], "the sample's pages differ");
    for (let i = 0; i < frames.length; ++i) {
      assert.equal(frames[i].hash, pageHashes[frames[i].shown], `frame ${i} shows page ${frames[i].shown}`);
      if (i > 0) assert.notEqual(frames[i].shown, frames[i - 1].shown, `frame ${i} flips`);
    }
  } finally {
    await context.close();
  }
});

test("a damaged file shows the viewer's message and exit code, and the next file shows", async () => {
  const { page, context } = await openPage();
  try {
    const damaged = [
      { name: "cut.jpg", bytes: cutShort(sample, 9000) },
      { name: "notes.jpg", bytes: Buffer.from("not a picture\n") },
      // Refused by the conversion before any run, within its bounds.
      {
        name: "vast.jpg", nativeArgs: ["--transcode"],
        bytes: withDeclaredSize(makeJpeg(64, 64, { coding: ["-progressive"] }), 40000, 40000),
      },
    ];
    for (const d of damaged) {
      writeFileSync(join(work, d.name), d.bytes);
      const expected = native(d.name, d.nativeArgs ?? []);
      assert.notEqual(expected.code, 0, d.name);
      const run = await openFile(page, d.name, d.bytes);
      assert.equal(run.code, expected.code, d.name);
      const texts = await pageTexts(page);
      assert.equal(texts.messages, expected.messages, `${d.name}: messages`);
      assert.deepEqual(texts.explanations, expected.explanations, `${d.name}: English lines`);
      assert.match(texts.exitCode, new RegExp(`exit code ${expected.code}`));
      // The failure and its reason are in the status line above the screen,
      // in sight without scrolling.
      const status = await page.evaluate(() => {
        const line = document.getElementById("status");
        return { text: line.textContent, bottom: line.getBoundingClientRect().bottom,
                 screenTop: document.getElementById("screen").getBoundingClientRect().top };
      });
      assert.ok(status.text.includes(`exit code ${expected.code}`), status.text);
      for (const line of expected.explanations) assert.ok(status.text.includes(line), `${d.name}: ${status.text}`);
      assert.ok(status.bottom <= status.screenTop && status.bottom <= 800, `${d.name}: the status line is in sight`);
    }
    const good = makeJpeg(640, 400, { seed: 11 });
    writeFileSync(join(work, "after.jpg"), good);
    const expected = native("after.jpg", []);
    assert.equal((await openFile(page, "after.jpg", good)).code, 0);
    await page.check("#mean-switch");
    assertSameRgb(await canvasRgb(page), expected.screen, "the file after the damaged ones");
  } finally {
    await context.close();
  }
});

test("by default a picture larger than the screen as placed is fitted, and as placed is still offered", async () => {
  const { page, context } = await openPage();
  try {
    // The mode's size decides: a half-size picture 1281 wide is 641 wide.
    const cases = [
      { size: [640, 400], args: [], native: [] },
      { size: [641, 400], args: [], native: ["--fit"] },
      { size: [400, 401], args: [], native: ["--fit"] },
      { size: [641, 400], args: [], fit: "none", native: [] },
      { size: [1280, 800], args: ["-m2"], native: ["-m2"] },
      { size: [1281, 800], args: ["-m2"], native: ["-m2", "--fit"] },
    ];
    for (const [i, c] of cases.entries()) {
      const name = `size${i}.jpg`;
      const bytes = makeJpeg(c.size[0], c.size[1], { seed: 20 + i });
      writeFileSync(join(work, name), bytes);
      const expected = native(name, c.native);
      assert.equal(expected.code, 0, name);
      await page.evaluate(() => localStorage.clear());
      await page.reload();
      await shown(page, "evening.jpg");
      await setControls(page, c.args);
      if (c.fit) await page.selectOption("#option-fit", c.fit);
      assert.equal((await openFile(page, name, bytes)).code, 0, name);
      await page.check("#mean-switch");
      const what = `${c.size.join("x")} ${[...c.args, c.fit ?? ""].join(" ")}`;
      assertSameRgb(await canvasRgb(page), expected.screen, what);
      assert.equal(await page.textContent("#command-line"), ["taviren", ...c.native, name].join(" "), what);
    }
  } finally {
    await context.close();
  }
});

test("the controls are as the reader left them after a reload", async () => {
  const { page, context } = await openPage({ reducedMotion: "reduce" });
  try {
    await setControls(page, ["-m1", "--fit=grow", "-e200", "--search"]);
    await page.uncheck("#option-orientation");
    await page.uncheck("#mean-switch");
    await page.evaluate(() => { window.taviren.lastRun = null; });
    await page.reload();
    await shown(page, "evening.jpg");
    assert.equal(await page.inputValue("#option-m"), "1");
    assert.equal(await page.inputValue("#option-e"), "200");
    assert.equal(await page.inputValue("#option-p"), "search");
    assert.equal(await page.inputValue("#option-fit"), "grow");
    assert.equal(await page.isChecked("#option-orientation"), false);
    // Off as left, though the browser asks for reduced motion.
    assert.equal(await page.isChecked("#mean-switch"), false);
    assert.equal(await page.textContent("#command-line"), "taviren -m1 -e200 --search --fit=grow --orientation=ignore evening.jpg");
  } finally {
    await context.close();
  }
});

test("a file dropped on the page shows, and a changed option shows it again", async () => {
  const { page, context } = await openPage();
  try {
    const bytes = makeJpeg(700, 420, { seed: 13 });
    writeFileSync(join(work, "dropped.jpg"), bytes);
    await page.evaluate(() => { window.taviren.lastRun = null; });
    await page.evaluate((base64) => {
      const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([data], "dropped.jpg", { type: "image/jpeg" }));
      document.getElementById("screen").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
    }, bytes.toString("base64"));
    assert.equal((await shown(page, "dropped.jpg")).code, 0);
    await page.check("#mean-switch");
    // Larger than the screen: fitted, as the page does by default.
    assertSameRgb(await canvasRgb(page), native("dropped.jpg", ["--fit"]).screen, "the dropped file");
    await page.evaluate(() => { window.taviren.lastRun = null; });
    await page.selectOption("#option-m", "1");
    assert.equal((await shown(page, "dropped.jpg")).code, 0);
    assertSameRgb(await canvasRgb(page), native("dropped.jpg", ["-m1", "--fit"]).screen, "the dropped file, -m1");
    assert.equal(await page.textContent("#command-line"), "taviren -m1 --fit dropped.jpg");
  } finally {
    await context.close();
  }
});

test("the downloads hold the native screen, both pages, the -f1 palette file and the picture with its palette hint", async () => {
  const { page, context } = await openPage({ acceptDownloads: true });
  try {
    const expected = native("evening.jpg", ["-f1"]);
    const downloaded = async (button) => {
      const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
      return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
    };
    const screen = await downloaded("#download-screen");
    assert.equal(screen.name, "evening-screen.png");
    assertSameRgb(readPng(screen.bytes).rgb, expected.screen, "the screen PNG");
    for (const k of [0, 1]) {
      const pageFile = await downloaded(`#download-page${k}`);
      assert.equal(pageFile.name, `evening-${k}.png`);
      assertSameRgb(readPng(pageFile.bytes).rgb, expected.pages[k], `page ${k}`);
    }
    const rgb = await downloaded("#download-rgb");
    assert.equal(rgb.name, "evening.rgb");
    assert.deepEqual(rgb.bytes, readFileSync(join(work, "evening.rgb")));
    // The picture with its palette as a palette hint: the native viewer
    // shows it in one pass, with the pages of the two-pass run.
    const hinted = await downloaded("#download-hinted");
    assert.equal(hinted.name, "evening-hint.jpg");
    writeFileSync(join(work, "evening-hint.jpg"), hinted.bytes);
    const oneRead = native("evening-hint.jpg", []);
    assert.equal(oneRead.code, 0);
    assert.ok(!oneRead.messages.includes("プレスキャン"), oneRead.messages);
    assertSameRgb(oneRead.screen, expected.screen, "the hinted picture's screen");
  } finally {
    await context.close();
  }
});

// What the module itself says of the options, asked in a worker of its own
// so that the answer is not the one the page built its form from.
async function moduleRules(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const worker = new Worker("worker.js");
    worker.onerror = (event) => reject(new Error(event.message));
    worker.onmessage = (event) => {
      if (event.data.type !== "rules") return;
      worker.terminate();
      if (event.data.error) reject(new Error(event.data.error));
      else resolve(event.data.rules);
    };
    worker.postMessage({ type: "rules" });
  }));
}

test("an untouched form holds the module's defaults and ranges, and its run's command line names no option", async () => {
  const { page, context } = await openPage();
  try {
    const rules = await moduleRules(page);
    const controls = await page.evaluate(() =>
      Array.from(document.querySelectorAll("#option-fields [name]"), (e) => ({
        name: e.name, tag: e.tagName, value: e.value, min: e.min, max: e.max,
        offered: e.tagName === "SELECT" ? Array.from(e.options, (o) => o.value) : null,
      })));
    const options = controls.filter((c) => c.name.length === 1);
    assert.ok(options.length > 0);
    for (const c of options) {
      const rule = rules.find((r) => r.letter === c.name);
      assert.ok(rule, `-${c.name} is one of the module's options`);
      assert.equal(c.value, String(rule.default), `-${c.name}'s default`);
      if (c.tag === "SELECT") {
        const taken = rule.accepts ?? Array.from({ length: rule.max - rule.min + 1 }, (_, i) => rule.min + i);
        // The palette's last choice is --search.
        const more = c.name === "p" ? ["search"] : [];
        assert.deepEqual(c.offered, [...taken.map(String), ...more], `-${c.name}'s choices`);
      } else {
        // A negative -i is taken as 1: the page offers none.
        assert.equal(c.min, c.name === "i" ? "0" : String(rule.min), `-${c.name}'s lowest value`);
        assert.equal(c.max, String(rule.max), `-${c.name}'s highest value`);
      }
    }
    // The run the page started with those values is the native viewer's
    // without options.
    assert.equal(await page.textContent("#command-line"), "taviren evening.jpg");
    // And the module's answer is the native viewer's: its defaults given
    // as options change nothing, and what lies outside a rule is refused.
    writeFileSync(join(work, "evening.jpg"), sample);
    const plain = native("evening.jpg", []);
    const spelt = native("evening.jpg", rules.map((r) => `-${r.letter}${r.default}`));
    assert.equal(spelt.code, 0);
    assert.equal(spelt.messages, plain.messages, "messages with the defaults spelt out");
    assertSameRgb(spelt.screen, plain.screen, "the screen with the defaults spelt out");
    for (const r of rules) {
      const outside = [r.min - 1, r.max + 1].filter((v) => v >= -32768 && v <= 32767);
      if (r.accepts) for (let v = r.min; v <= r.max; ++v) if (!r.accepts.includes(v)) outside.push(v);
      for (const v of outside) assert.equal(native("evening.jpg", [`-${r.letter}${v}`]).code, 2, `-${r.letter}${v}`);
    }
  } finally {
    await context.close();
  }
});

test("every control has a name, Tab reaches each and Space works the switch; reduced motion starts it on", async () => {
  const { page, context } = await openPage({ reducedMotion: "reduce" });
  try {
    assert.equal(await page.isChecked("#mean-switch"), true, "on for reduced motion");
    const unnamed = await page.evaluate(() =>
      Array.from(document.querySelectorAll("input, select, button"))
        .filter((e) => !(e.labels?.length || e.getAttribute("aria-label") || e.textContent.trim()))
        .map((e) => e.id));
    assert.deepEqual(unnamed, []);
    const wanted = await page.evaluate(() => Array.from(document.querySelectorAll("input, select, button"), (e) => e.id));
    const reached = new Set();
    const missing = () => wanted.filter((id) => !reached.has(id));
    for (let i = 0; i < 3 * wanted.length && missing().length > 0; ++i) {
      await page.keyboard.press("Tab");
      const id = await page.evaluate(() => document.activeElement?.id);
      if (id) reached.add(id);
      if (id === "mean-switch") {
        await page.keyboard.press("Space");
        assert.equal(await page.isChecked("#mean-switch"), false, "Space turns the switch off");
      }
    }
    assert.deepEqual(missing(), []);
  } finally {
    await context.close();
  }
});

test("the messages start in the browser's language and the switch changes them", async () => {
  writeFileSync(join(work, "evening.jpg"), sample);
  const messagesIn = (language) => native("evening.jpg", [`--lang=${language}`]).messages;
  for (const [locale, language] of [["en-GB", "en"], ["ja-JP", "ja"], ["fr-FR", "en"]]) {
    const { page, context, errors } = await openPage({ locale });
    try {
      assert.equal(await page.inputValue("#language-switch"), language, locale);
      assert.equal((await pageTexts(page)).messages, messagesIn(language), `${locale}: messages`);
      assert.equal(await page.getAttribute("#messages", "lang"), language, `${locale}: the messages' lang`);
      const other = language === "ja" ? "en" : "ja";
      await page.evaluate(() => { window.taviren.lastRun = null; });
      await page.selectOption("#language-switch", other);
      assert.equal((await shown(page, "evening.jpg")).code, 0);
      assert.equal((await pageTexts(page)).messages, messagesIn(other), `${locale}: messages after the switch`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

test("the screen keeps the 4:3 shape with crisp pixels; a screenshot at 1280x800 for a person to look at", async () => {
  const { page, context } = await openPage();
  try {
    // The 640x400 screen on 4:3 glass, its pixels not smoothed.
    const box = await page.evaluate(() => {
      const canvas = document.getElementById("screen");
      const r = canvas.getBoundingClientRect();
      return { width: r.width, height: r.height, rendering: getComputedStyle(canvas).imageRendering };
    });
    assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `${box.width} x ${box.height} is 4:3`);
    assert.ok(box.width >= 640, "scaled up to the window");
    assert.equal(box.rendering, "pixelated");
    const path = join(OUT, "page-1280x800.png");
    await page.screenshot({ path });
    const shot = readFileSync(path);
    assert.deepEqual([shot.readUInt32BE(16), shot.readUInt32BE(20)], [1280, 800]);
    console.log(`screenshot: ${path}`);
  } finally {
    await context.close();
  }
});
