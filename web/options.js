// The viewer's options as the page's form controls, and their values as a
// run takes them: the eleven option values in the order the module reads
// them, --fit and the Exif orientation. Values out of range are the run's to
// refuse, with the viewer's own message.

// The module's order: -m -o -c -p -s -e -w -v -j -f -i.
const ORDER = ["m", "o", "c", "p", "s", "e", "w", "v", "j", "f", "i"];
const DEFAULTS = { m: 0, o: 0, c: 2, p: 5, s: 0, e: 800, w: 250, v: 2000, j: 700, f: 0, i: 1 };

// What the form offers; each control's name is its option letter.
export const CONTROLS = [
  {
    letter: "m", label: "出力モード", english: "Mode", choices: [
      [0, "カラー", "colour"], [1, "モノクロ", "mono"], [2, "1/2 縮小", "half size"],
      [8, "1/8 クイック", "quick 1/8"],
    ],
  },
  {
    letter: "p", label: "パレット選択", english: "Palette (optimiser routine)", choices: [
      [0, "外部 .rgb", "the .rgb file"],
      ...[1, 2, 3, 4, 5, 6].map((n) => [n, `ルーチン ${n}`, `routine ${n}`]),
    ],
  },
  {
    letter: "s", label: "減色表示アルゴリズム", english: "Reduction", choices: [
      [0, "高忠実", "high fidelity"], [1, "高 S/N", "high S/N"], [2, "2 (1 と同じ)", "as 1"],
    ],
  },
  { letter: "e", label: "減色時の誤差限界", english: "Error limit (0: no dither)", min: 0 },
  { letter: "w", label: "画面のチラツキ抑制", english: "Flicker limit (0: no flicker)", min: 0 },
  { letter: "v", label: "パレット選択時のカットオフ率", english: "Cut-off rate", min: 0 },
  { letter: "j", label: "パレット選択時の領域選択", english: "Region selection", min: 17 },
  { letter: "o", label: "画面左端からのオフセット", english: "Left offset" },
  { letter: "i", label: "詳細情報表示", english: "Detail of the report", min: 0 },
];

export const FIT_CHOICES = [
  ["none", "そのまま", "as placed"],
  ["shrink", "収める", "shrink to fit"],
  ["grow", "拡大も", "grow too"],
];

function labelled(id, japanese, english, control) {
  const row = document.createElement("div");
  row.className = "option";
  const label = document.createElement("label");
  label.htmlFor = id;
  label.innerHTML = `<span lang="ja"></span> <span class="english" lang="en"></span>`;
  label.children[0].textContent = japanese;
  label.children[1].textContent = english;
  control.id = id;
  row.append(label, control);
  return row;
}

function selectOf(choices, value) {
  const select = document.createElement("select");
  for (const [v, japanese, english] of choices) {
    const option = document.createElement("option");
    option.value = String(v);
    option.textContent = `${japanese} — ${english}`;
    select.append(option);
  }
  select.value = String(value);
  return select;
}

// Fills the form's fieldset with every control.
export function buildOptionControls(fieldset) {
  for (const c of CONTROLS) {
    let control;
    if (c.choices) {
      control = selectOf(c.choices, DEFAULTS[c.letter]);
    } else {
      control = document.createElement("input");
      control.type = "number";
      control.step = "1";
      control.min = String(c.min ?? -32768);
      control.max = "32767";
      control.value = String(DEFAULTS[c.letter]);
      control.required = true;
    }
    control.name = c.letter;
    fieldset.append(labelled(`option-${c.letter}`, `-${c.letter} ${c.label}`, c.english, control));
  }
  const fit = selectOf(FIT_CHOICES, "none");
  fit.name = "fit";
  fieldset.append(labelled("option-fit", "--fit 画面に合わせる", "Fit today's photos", fit));
  const orientation = document.createElement("input");
  orientation.type = "checkbox";
  orientation.name = "orientation";
  orientation.checked = true;
  fieldset.append(labelled("option-orientation", "Exif の向きを使う", "Stand the photo up (with --fit)", orientation));
}

// A 16-bit value as the run takes it; what a number field cannot hold
// (empty, out of 16 bits) falls back to the default.
function sixteenBits(text, fallback) {
  const n = Number(text);
  return Number.isInteger(n) && n >= -32768 && n <= 32767 ? n : fallback;
}

// The run's settings from the form. paletteFile: -f1 always, so that the
// palette used can be downloaded as the .rgb file.
export function readOptions(form) {
  const values = { ...DEFAULTS, f: 1 };
  for (const c of CONTROLS) values[c.letter] = sixteenBits(form.elements[c.letter].value, DEFAULTS[c.letter]);
  const fit = form.elements.fit.value;
  return {
    options: ORDER.map((letter) => values[letter]),
    fit: fit === "grow" ? 2 : fit === "shrink" ? 1 : 0,
    orientation: form.elements.orientation.checked,
  };
}

// The command line of the native viewer that gives the same screen.
export function commandLine(form, name) {
  const parts = ["taviren"];
  for (const c of CONTROLS) {
    const v = sixteenBits(form.elements[c.letter].value, DEFAULTS[c.letter]);
    if (v !== DEFAULTS[c.letter]) parts.push(`-${c.letter}${v}`);
  }
  const fit = form.elements.fit.value;
  if (fit !== "none") parts.push(fit === "grow" ? "--fit=grow" : "--fit");
  if (fit !== "none" && !form.elements.orientation.checked) parts.push("--orientation=ignore");
  parts.push(name);
  return parts.join(" ");
}
