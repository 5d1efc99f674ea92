// The worker that runs the viewer, so that the page stays responsive while
// a picture decodes. {type: "rules"} asks for the options' defaults, ranges
// and order as the module has them: the answer is {type: "rules", rules}, or
// {type: "rules", error} when the module did not load. One message
// {type: "run"} starts a run; the run's messages, screens and files come
// back as they happen, then {type: "done"} (its searchMs: how long the run
// took to read the picture again and search its palette, null when it
// searched none). A page that wants another run before this one ends ends
// the worker.
"use strict";

// A module of one function () -> v128 whose body is i32.const 0,
// i32x4.splat: only a browser with WebAssembly SIMD validates it, and runs
// the SIMD build.
const SIMD_PROBE = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, // "\0asm", version 1
  1, 5, 1, 96, 0, 1, 123, // types: () -> v128
  3, 2, 1, 0, // one function of type 0
  10, 8, 1, 6, 0, 65, 0, 253, 17, 11, // its code: no locals, i32.const 0, i32x4.splat, end
]);
// The page's address may ask for the plain build (?kernels=plain).
const simd = new URLSearchParams(location.search).get("kernels") !== "plain" && WebAssembly.validate(SIMD_PROBE);
importScripts(simd ? "taviren.js" : "taviren-plain.js");

let runId = 0;
let searchMs = null;
const decoder = new TextDecoder("utf-8");

const ready = createTaviren({
  onMessage(bytes) {
    postMessage({ type: "message", id: runId, text: decoder.decode(bytes, { stream: true }) });
  },
  onExplain(line) {
    postMessage({ type: "explain", id: runId, line });
  },
  onScreen(screen) {
    const buffers = [screen.pages[0].buffer, screen.pages[1].buffer, screen.mean.buffer];
    postMessage({ type: "screen", id: runId, ...screen }, buffers);
  },
  onFile(name, bytes) {
    postMessage({ type: "file", id: runId, name, bytes }, [bytes.buffer]);
  },
  onHinted(bytes) {
    postMessage({ type: "hinted", id: runId, bytes }, [bytes.buffer]);
  },
  onSearched(seconds) {
    searchMs = seconds * 1000;
  },
});

// Each run in a folder of its own, holding only the files given with it (a
// .rgb palette beside the picture), so that no earlier run's file is found.
function enterRunFolder(module, id, files) {
  const folder = `/run${id}`;
  module.FS.mkdir(folder);
  module.FS.chdir(folder);
  for (const file of files) module.FS.writeFile(file.name, new Uint8Array(file.bytes));
}

function copyIn(module, bytes) {
  const at = module._malloc(Math.max(bytes.length, 1));
  module.HEAPU8.set(bytes, at);
  return at;
}

function stringIn(module, text) {
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  module.stringToUTF8(text, at, size);
  return at;
}

async function run(request) {
  const module = await ready;
  runId = request.id;
  searchMs = null;
  enterRunFolder(module, request.id, request.files ?? []);
  const started = performance.now();
  const picture = copyIn(module, new Uint8Array(request.bytes));
  const name = stringIn(module, request.name);
  const options = copyIn(module, new Uint8Array(Int16Array.from(request.options).buffer));
  const language = stringIn(module, request.language ?? "ja");
  let code;
  try {
    code = module._taviren_web_run(picture, request.bytes.byteLength, name, options, request.fit,
                                   request.orientation ? 1 : 0, language, request.search ? 1 : 0);
  } finally {
    module._free(picture);
    module._free(name);
    module._free(options);
    module._free(language);
  }
  const tail = decoder.decode();
  if (tail) postMessage({ type: "message", id: runId, text: tail });
  postMessage({ type: "done", id: runId, code, runMs: performance.now() - started, searchMs,
                kernels: simd ? "simd" : "plain" });
}

async function rules() {
  const module = await ready;
  return JSON.parse(module.UTF8ToString(module._taviren_web_option_rules()));
}

onmessage = (event) => {
  if (event.data.type === "rules") {
    rules().then((answer) => postMessage({ type: "rules", rules: answer }),
                 (error) => postMessage({ type: "rules", error: String(error) }));
  }
  if (event.data.type === "run") {
    run(event.data).catch((error) => postMessage({ type: "failed", id: event.data.id, error: String(error) }));
  }
};
