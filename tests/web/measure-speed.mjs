// Times the page beside the native viewer on this machine: from choosing a
// file to the last strip drawn on the canvas, with the SIMD module and the
// plain one, against the native viewer's whole run of the same file and
// options (--display=none), and for a run with --search the page's own
// figure of the search; and the modules' sizes, raw and gzipped. Not a
// test: it prints figures.
//   node tests/web/measure-speed.mjs [PAGE_DIR]      (default build/web)
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { chromium } from "playwright-core";

import { makeJpeg } from "./pictures.mjs";
import { serve } from "./server.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const NATIVE = process.env.TAVIREN_NATIVE ?? join(ROOT, "build/release/taviren");
const PAGE = resolve(process.argv[2] ?? join(ROOT, "build/web"));
const RUNS = Number(process.env.RUNS ?? 9);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const work = mkdtempSync(join(tmpdir(), "taviren-speed-"));
const pictures = [
  { name: "evening.jpg", path: join(ROOT, "samples/evening.jpg"), args: [] },
  { name: "photo.jpg", bytes: makeJpeg(4000, 3000, { seed: 1 }), args: [] },
  { name: "photo.jpg", args: ["--fit"] },
  { name: "screen.jpg", bytes: makeJpeg(640, 400, { seed: 1 }), args: ["--search"] },
];
let last;
for (const p of pictures) {
  if (p.bytes) {
    p.path = join(work, p.name);
    writeFileSync(p.path, p.bytes);
  }
  p.path ??= last.path;
  last = p;
}

for (const file of ["taviren.wasm", "taviren.js", "taviren-plain.wasm", "taviren-plain.js"]) {
  const bytes = readFileSync(join(PAGE, file));
  console.log(`${file}: ${bytes.length} bytes, gzip -9 ${gzipSync(bytes, { level: 9 }).length}`);
}

const server = await serve(PAGE);
const browser = await chromium.launch({ executablePath: process.env.TAVIREN_CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });

// Median time in the page from choosing the file to the last strip drawn,
// of the run alone in the worker, and of its search.
async function pageTimes(page, p) {
  await page.selectOption("#option-fit", p.args.includes("--fit") ? "shrink" : "none");
  await page.selectOption("#option-p", p.args.includes("--search") ? "search" : page.routine);
  const shown = [], inWorker = [], searched = [];
  for (let i = 0; i < RUNS; ++i) {
    await page.evaluate(() => { window.taviren.lastRun = null; });
    await page.setInputFiles("#file-input", p.path);
    const run = await (await page.waitForFunction(() => window.taviren.lastRun, null, { timeout: 120000 })).jsonValue();
    if (run.code !== 0) throw new Error(`${p.name}: exit code ${run.code}`);
    shown.push(run.shownMs);
    inWorker.push(run.runMs);
    searched.push(run.searchMs);
  }
  return { shown: median(shown), inWorker: median(inWorker), searched: median(searched) };
}

function nativeTime(p) {
  const times = [];
  for (let i = 0; i < RUNS; ++i) {
    const started = process.hrtime.bigint();
    const r = spawnSync(NATIVE, ["--display=none", "--charset=utf-8", ...p.args, p.path]);
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
    if (r.status !== 0) throw new Error(`native ${p.name}: exit code ${r.status}`);
  }
  return median(times);
}

const pages = {};
for (const kernels of ["simd", "plain"]) {
  pages[kernels] = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await pages[kernels].goto(`${server.url}?kernels=${kernels}`);
  const first = await pages[kernels].waitForFunction(() => window.taviren.lastRun?.name === "evening.jpg" && window.taviren.lastRun);
  // The sample as the page opens: fetched, and the module loaded and compiled, first.
  console.log(`${kernels}: the sample shown ${(await first.jsonValue()).shownMs.toFixed(1)} ms after the page's script started`);
  pages[kernels].routine = await pages[kernels].inputValue("#option-p");
}
for (const p of pictures) {
  const n = nativeTime(p);
  const line = [`${p.name} ${p.args.join(" ") || "(defaults)"}: native ${n.toFixed(1)} ms`];
  for (const kernels of ["simd", "plain"]) {
    const t = await pageTimes(pages[kernels], p);
    const search = t.searched === null ? "" : `, search ${t.searched.toFixed(1)}`;
    line.push(`${kernels} ${t.shown.toFixed(1)} ms (run ${t.inWorker.toFixed(1)}${search}) = ${(t.shown / n).toFixed(2)}x`);
  }
  console.log(line.join(", "));
}
await browser.close();
await server.close();
rmSync(work, { recursive: true, force: true });
