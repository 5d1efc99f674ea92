// The page: picks a picture, runs the viewer in a worker, and shows the
// screen flipping between its two pages on every animation frame, as the
// PC-9801 did on every vertical sync, or their mean.
import { frameSize } from "./frame_size.js";
import { buildOptionControls, commandLine, readOptions } from "./options.js";
import { rememberControls, restoreControls } from "./remembered.js";

const WIDTH = 640;
const HEIGHT = 400;

const canvas = document.getElementById("screen");
const context = canvas.getContext("2d", { alpha: false });
const form = document.getElementById("options");
const meanSwitch = document.getElementById("mean-switch");
const languageSwitch = document.getElementById("language-switch");
const messages = document.getElementById("messages");
const explanations = document.getElementById("explanations");
const exitCode = document.getElementById("exit-code");
const status = document.getElementById("status");

// What the page knows of the run under way and the last screen.
const state = {
  rules: null,     // the module's options: [{ letter, default, min, max, accepts? }] in its order
  picture: null,   // { name, bytes, files: [{ name, bytes }], size: its frame's { width, height } or null }
  worker: null,
  busy: false,
  runId: 0,
  started: 0,
  images: null,    // the last screen received: RGBA pages, their mean, colours
  frame: 0,
  rgbFile: null,   // { name, bytes } of the last run
  hinted: null,    // { bytes }: the picture with its palette as a palette hint
};

// For the page's tests: the outcome of the last run, and a hook told the
// page each animation frame showed (0, 1, or "mean").
window.taviren = { lastRun: null, onFrame: null };

function newWorker() {
  const kernels = new URLSearchParams(location.search).get("kernels");
  const worker = new Worker(kernels ? `worker.js?kernels=${encodeURIComponent(kernels)}` : "worker.js");
  worker.onmessage = (event) => received(event.data);
  worker.onerror = (event) => {
    showFailure(`ワーカーのエラー / worker error: ${event.message}`);
    state.busy = false;
    state.worker = null;
  };
  return worker;
}

function run() {
  // The form is built once the module told the options' rules: a picture
  // chosen before shows then.
  if (!state.picture || !state.rules) return;
  // A run cannot be stopped from outside its worker: one still busy with
  // an earlier choice is ended and replaced.
  if (state.busy && state.worker) {
    state.worker.terminate();
    state.worker = null;
  }
  state.worker ??= newWorker();
  // -f1 gives the palette file; a picture named .rgb would be its own
  // palette file, which the viewer refuses to overwrite.
  const { size } = state.picture;
  const { options, fit, orientation, search } = readOptions(form, state.rules, !state.picture.name.endsWith(".rgb"), size);
  state.runId += 1;
  state.busy = true;
  state.rgbFile = null;
  state.hinted = null;
  messages.textContent = "";
  messages.lang = languageSwitch.value;
  explanations.textContent = "";
  exitCode.textContent = "";
  showStatus(`${state.picture.name} を表示中… / showing…`);
  document.getElementById("command-line").textContent = commandLine(form, state.picture.name, state.rules, size);
  setDownloadsEnabled(false);
  window.taviren.lastRun = null;
  state.worker.postMessage({
    type: "run", id: state.runId, name: state.picture.name, bytes: state.picture.bytes.slice(0),
    files: state.picture.files.map((f) => ({ name: f.name, bytes: f.bytes.slice(0) })), options, fit, orientation,
    language: languageSwitch.value,
    search,
  });
}

// The module's answer to {type: "rules"}: the form's controls, at the
// module's defaults.
function rulesReceived(data) {
  if (data.error) {
    showFailure(`ビューアを読み込めませんでした / the viewer did not load: ${data.error}`);
    return;
  }
  state.rules = data.rules;
  buildOptionControls(document.getElementById("option-fields"), state.rules);
  restoreControls(form, [meanSwitch, languageSwitch]);
  draw();
  run();
}

function received(data) {
  if (data.type === "rules") {
    rulesReceived(data);
    return;
  }
  if (data.id !== state.runId) return;
  switch (data.type) {
    case "message":
      messages.textContent += data.text;
      break;
    case "explain": {
      const line = document.createElement("p");
      line.textContent = data.line;
      explanations.append(line);
      break;
    }
    case "screen":
      state.images = {
        pages: data.pages.map((rgba) => new ImageData(new Uint8ClampedArray(rgba.buffer), WIDTH, HEIGHT)),
        mean: new ImageData(new Uint8ClampedArray(data.mean.buffer), WIDTH, HEIGHT),
        colours: Array.from({ length: 16 }, (_, i) => Array.from(data.colours.subarray(3 * i, 3 * i + 3))),
        pictureSetUp: data.pictureSetUp,
      };
      drawPalette(state.images);
      draw();
      break;
    case "file":
      state.rgbFile = { name: data.name, bytes: data.bytes };
      break;
    case "hinted":
      state.hinted = { bytes: data.bytes };
      break;
    case "done": {
      state.busy = false;
      const shownMs = performance.now() - state.started;
      exitCode.textContent = `終了コード ${data.code} / exit code ${data.code}`;
      if (data.code === 0) {
        showStatus(`${state.picture.name}: ${shownMs.toFixed(0)} ms (実行 / run ${data.runMs.toFixed(0)} ms, ${data.kernels})`);
        if (data.searchMs !== null) showSearchTime(data.searchMs);
      } else {
        // The reason in the line the reader sees first, not under the screen.
        const lines = Array.from(explanations.children, (p) => p.textContent);
        showFailure(`${state.picture.name}: 終了コード ${data.code} / exit code ${data.code}`, lines.join(" "));
      }
      setDownloadsEnabled(state.images?.pictureSetUp ?? false);
      window.taviren.lastRun = { code: data.code, shownMs, runMs: data.runMs, searchMs: data.searchMs, kernels: data.kernels,
                                 name: state.picture.name };
      break;
    }
    case "failed":
      state.busy = false;
      state.worker.terminate();
      state.worker = null;
      showFailure(`実行できませんでした / the run failed: ${data.error}`);
      window.taviren.lastRun = { code: -1, error: data.error, name: state.picture.name };
      break;
  }
}

function showStatus(text) {
  status.classList.remove("failure");
  status.textContent = text;
}

// The best palette's price, after the run's times: how long the run read
// the picture again and searched.
function showSearchTime(ms) {
  status.append(` — パレット探索 / palette search ${ms.toFixed(0)} ms`);
}

// A failure stands out in the status line: what ended, and the viewer's
// English line saying why.
function showFailure(text, english = "") {
  status.classList.add("failure");
  status.textContent = text;
  if (!english) return;
  const line = document.createElement("span");
  line.lang = "en";
  line.textContent = english;
  status.append(" — ", line);
}

// The page showing on this animation frame, or the mean.
function shownImage() {
  if (!state.images) return null;
  if (meanSwitch.checked) return { image: state.images.mean, shown: "mean" };
  const page = state.frame & 1;
  return { image: state.images.pages[page], shown: page };
}

function draw() {
  const shown = shownImage();
  if (!shown) return;
  context.putImageData(shown.image, 0, 0);
  return shown.shown;
}

function everyFrame() {
  state.frame += 1;
  const shown = draw();
  if (shown !== undefined) window.taviren.onFrame?.(shown);
  requestAnimationFrame(everyFrame);
}

function drawPalette(images) {
  const list = document.getElementById("palette");
  list.textContent = "";
  // No picture, no palette to show.
  if (!images.pictureSetUp) return;
  images.colours.forEach(([r, g, b], i) => {
    const hex = `#${[r, g, b].map((v) => v.toString(16).padStart(2, "0")).join("")}`;
    const item = document.createElement("li");
    item.style.setProperty("--swatch", hex);
    item.innerHTML = `<span class="swatch" aria-hidden="true"></span><span class="entry"></span>`;
    item.querySelector(".entry").textContent = `${i} ${hex}`;
    item.title = `${i}: ${hex}, 4-bit ${r / 17} ${g / 17} ${b / 17}`;
    list.append(item);
  });
}

// Opens the chosen files: the first JPEG is the picture, a .rgb file goes
// beside it for -p0.
async function open(files) {
  const list = Array.from(files);
  const picture = list.find((f) => !f.name.toLowerCase().endsWith(".rgb")) ?? list[0];
  if (!picture) return;
  state.started = performance.now();
  const rest = list.filter((f) => f !== picture);
  state.picture = {
    name: picture.name,
    bytes: await picture.arrayBuffer(),
    files: await Promise.all(rest.map(async (f) => ({ name: f.name, bytes: await f.arrayBuffer() }))),
  };
  state.picture.size = frameSize(state.picture.bytes);
  run();
}

async function openSample() {
  state.started = performance.now();
  const [jpeg, rgb] = await Promise.all(["evening.jpg", "evening.rgb"].map((n) => fetch(n).then((r) => r.arrayBuffer())));
  state.picture = { name: "evening.jpg", bytes: jpeg, files: [{ name: "evening.rgb", bytes: rgb }], size: frameSize(jpeg) };
  run();
}

function setDownloadsEnabled(on) {
  for (const id of ["download-screen", "download-page0", "download-page1"]) document.getElementById(id).disabled = !on;
  document.getElementById("download-rgb").disabled = !(on && state.rgbFile);
  document.getElementById("download-hinted").disabled = !(on && state.hinted);
}

function stem() {
  const name = state.picture?.name ?? "taviren";
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

function save(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

function savePng(image, name) {
  const off = document.createElement("canvas");
  off.width = WIDTH;
  off.height = HEIGHT;
  off.getContext("2d").putImageData(image, 0, 0);
  off.toBlob((blob) => save(blob, name), "image/png");
}

function wireDownloads() {
  document.getElementById("download-screen").onclick = () => savePng(state.images.mean, `${stem()}-screen.png`);
  document.getElementById("download-page0").onclick = () => savePng(state.images.pages[0], `${stem()}-0.png`);
  document.getElementById("download-page1").onclick = () => savePng(state.images.pages[1], `${stem()}-1.png`);
  document.getElementById("download-hinted").onclick = () =>
    save(new Blob([state.hinted.bytes], { type: "image/jpeg" }), `${stem()}-hint.jpg`);
  document.getElementById("download-rgb").onclick = () =>
    save(new Blob([state.rgbFile.bytes], { type: "application/octet-stream" }), state.rgbFile.name.split("/").pop());
}

function wireDrop() {
  const stop = (event) => {
    event.preventDefault();
    event.stopPropagation();
  };
  document.addEventListener("dragover", (event) => {
    stop(event);
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    stop(event);
    document.body.classList.remove("dragging");
    if (event.dataTransfer?.files?.length) open(event.dataTransfer.files);
  });
}

// The worker that runs the first picture loads the module now and tells
// the options' rules.
state.worker = newWorker();
state.worker.postMessage({ type: "rules" });
meanSwitch.checked = window.matchMedia("(prefers-reduced-motion: reduce)").matches;
meanSwitch.addEventListener("change", () => {
  rememberControls(form, [meanSwitch, languageSwitch]);
  draw();
});
// The messages in the browser's language, as the command's are in the
// locale's: Japanese for ja*, else English (until the reader picks one).
languageSwitch.value = navigator.language?.toLowerCase().startsWith("ja") ? "ja" : "en";
languageSwitch.addEventListener("change", () => {
  rememberControls(form, [meanSwitch, languageSwitch]);
  state.started = performance.now();
  run();
});
form.addEventListener("change", () => {
  rememberControls(form, [meanSwitch, languageSwitch]);
  state.started = performance.now();
  run();
});
form.addEventListener("submit", (event) => event.preventDefault());
document.getElementById("file-input").addEventListener("change", (event) => {
  const files = Array.from(event.target.files);
  // Emptied, so that choosing the same file again shows it again.
  event.target.value = "";
  open(files);
});
wireDownloads();
wireDrop();
requestAnimationFrame(everyFrame);
openSample();
