// Times the page beside the native viewer on this machine: from choosing a
// file to the last strip drawn on the canvas, against the native viewer's
// whole run of the same file and options (--display=none). Not a test: it
// prints figures.
//   node tests/web/measure-speed.mjs [PAGE_DIR]      (default build/web)
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

import { makeJpeg } from "./pictures.mjs";
import { serve } from "./server.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const NATIVE = process.env.TAVIREN_NATIVE ?? join(ROOT, "build/release/taviren");
const PAGE = resolve(process.argv[2] ?? join(ROOT, "build/web"));
const RUNS = 7;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const work = mkdtempSync(join(tmpdir(), "taviren-speed-"));
const pictures = [
  { name: "evening.jpg", path: join(ROOT, "samples/evening.jpg"), args: [] },
  { name: "photo.jpg", bytes: makeJpeg(4000, 3000, { seed: 1 }), args: [] },
  { name: "photo.jpg", args: ["--fit"] },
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

const server = await serve(PAGE);
const browser = await chromium.launch({ executablePath: process.env.TAVIREN_CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
await page.goto(server.url);
await page.waitForFunction(() => window.taviren.lastRun?.name === "evening.jpg");

for (const p of pictures) {
  const fit = p.args.includes("--fit") ? "shrink" : "none";
  await page.selectOption("#option-fit", fit);
  const web = [], inWorker = [];
  for (let i = 0; i < RUNS; ++i) {
    await page.evaluate(() => { window.taviren.lastRun = null; });
    await page.setInputFiles("#file-input", p.path);
    const run = await (await page.waitForFunction(() => window.taviren.lastRun, null, { timeout: 120000 })).jsonValue();
    if (run.code !== 0) throw new Error(`${p.name}: exit code ${run.code}`);
    web.push(run.shownMs);
    inWorker.push(run.runMs);
  }
  const native = [];
  for (let i = 0; i < RUNS; ++i) {
    const started = process.hrtime.bigint();
    const r = spawnSync(NATIVE, ["--display=none", "--charset=utf-8", ...p.args, p.path]);
    native.push(Number(process.hrtime.bigint() - started) / 1e6);
    if (r.status !== 0) throw new Error(`native ${p.name}: exit code ${r.status}`);
  }
  const w = median(web), n = median(native);
  console.log(`${p.name} ${p.args.join(" ") || "(defaults)"}: page ${w.toFixed(1)} ms (the run in the worker ${median(inWorker).toFixed(1)} ms), native ${n.toFixed(1)} ms, ratio ${(w / n).toFixed(2)}`);
}
await browser.close();
await server.close();
rmSync(work, { recursive: true, force: true });
