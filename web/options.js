// The viewer's options as the page's form controls, and their values as a
// run takes them: the option values in the order the module reads them,
// --fit, the Exif orientation and --search. The defaults, the ranges and
// that order are the module's own (rules: what the worker answers a
// {type: "rules"} with, one {letter, default, min, max, accepts?} for each
// letter); this file holds only what the form says of them. Values out of
// range are the run's to refuse, with the viewer's own message.
import { largerThanScreen } from "./frame_size.js";

// The palette choice that asks the run for --search. Being no number, it
// gives the run -p's default, the routine the native --search starts from
// when no -p is given.
const SEARCH = "search";

// What the form offers, in the form's order; each control's name is its
// option letter. A letter with choices is a list of the values the module
// takes, each with its texts, then the page's own choices (more); the
// others are number fields.
export const CONTROLS = [
  {
    letter: "m", label: "出力モード", english: "Mode", choices: {
      0: ["カラー", "colour"], 1: ["モノクロ", "mono"], 2: ["1/2 縮小", "half size"], 8: ["1/8 クイック", "quick 1/8"],
    },
  },
  {
    letter: "p", label: "パレット選択", english: "Palette (optimiser routine)", choices: {
      0: ["外部 .rgb", "the .rgb file"],
      ...Object.fromEntries([1, 2, 3, 4, 5, 6].map((n) => [n, [`ルーチン ${n}`, `routine ${n}`]])),
    },
    // The default routine's palette searched further: --search.
    more: [[SEARCH, "最適", "best (slower)"]],
  },
  {
    letter: "s", label: "減色表示アルゴリズム", english: "Reduction", choices: {
      0: ["高忠実", "high fidelity"], 1: ["高 S/N", "high S/N"], 2: ["2 (1 と同じ)", "as 1"],
    },
  },
  { letter: "e", label: "減色時の誤差限界", english: "Error limit (0: no dither)" },
  { letter: "w", label: "画面のチラツキ抑制", english: "Flicker limit (0: no flicker)" },
  { letter: "v", label: "パレット選択時のカットオフ率", english: "Cut-off rate" },
  { letter: "j", label: "パレット選択時の領域選択", english: "Region selection" },
  { letter: "o", label: "画面左端からのオフセット", english: "Left offset" },
  // A run takes any -i, a negative one as 1: the field offers none.
  { letter: "i", label: "詳細情報表示", english: "Detail of the report", lowest: 0 },
];

// "larger" is --fit for a picture that as placed would not fit the screen,
// and none for any other: a photo of today shows whole, one of the
// viewer's own size as it always did.
export const FIT_CHOICES = [
  ["larger", "大きければ収める", "fit if larger"],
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

// choices: [value, Japanese, English] in the list's order.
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

function ruleOf(rules, letter) {
  const rule = rules.find((r) => r.letter === letter);
  if (!rule) throw new Error(`the module has no option -${letter}`);
  return rule;
}

// The values a list offers: those the module takes, in its range's order.
function valuesOf(rule) {
  return rule.accepts ?? Array.from({ length: rule.max - rule.min + 1 }, (_, i) => rule.min + i);
}

// Fills the form's fieldset with every control, each at its default.
export function buildOptionControls(fieldset, rules) {
  for (const c of CONTROLS) {
    const rule = ruleOf(rules, c.letter);
    let control;
    if (c.choices) {
      const choices = valuesOf(rule).map((v) => [v, ...(c.choices[v] ?? [String(v), String(v)])]);
      choices.push(...(c.more ?? []));
      control = selectOf(choices, rule.default);
    } else {
      control = document.createElement("input");
      control.type = "number";
      control.step = "1";
      control.min = String(c.lowest ?? rule.min);
      control.max = String(rule.max);
      control.value = String(rule.default);
      control.required = true;
    }
    control.name = c.letter;
    fieldset.append(labelled(`option-${c.letter}`, `-${c.letter} ${c.label}`, c.english, control));
  }
  const fit = selectOf(FIT_CHOICES, "larger");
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

// The fit the run gets for a picture of this frame size (null: unknown).
function fitOf(form, rules, size) {
  const fit = form.elements.fit.value;
  if (fit !== "larger") return fit;
  const mode = sixteenBits(form.elements.m.value, ruleOf(rules, "m").default);
  return largerThanScreen(size, mode) ? "shrink" : "none";
}

function searchChosen(form) {
  return form.elements.p.value === SEARCH;
}

// The run's settings from the form, the letters without a control at their
// defaults. paletteFile: -f1, so that the palette used can be downloaded as
// the .rgb file. size: the picture's frame size, or null.
export function readOptions(form, rules, paletteFile, size) {
  const values = rules.map((rule) => {
    if (rule.letter === "f") return paletteFile ? 1 : 0;
    const control = form.elements[rule.letter];
    return control ? sixteenBits(control.value, rule.default) : rule.default;
  });
  const fit = fitOf(form, rules, size);
  return {
    options: values,
    fit: fit === "grow" ? 2 : fit === "shrink" ? 1 : 0,
    orientation: form.elements.orientation.checked,
    search: searchChosen(form),
  };
}

// The command line of the native viewer that gives the same screen: only
// the options away from their defaults.
export function commandLine(form, name, rules, size) {
  const parts = ["taviren"];
  for (const c of CONTROLS) {
    const { default: byDefault } = ruleOf(rules, c.letter);
    const v = sixteenBits(form.elements[c.letter].value, byDefault);
    if (v !== byDefault) parts.push(`-${c.letter}${v}`);
  }
  if (searchChosen(form)) parts.push("--search");
  const fit = fitOf(form, rules, size);
  if (fit !== "none") parts.push(fit === "grow" ? "--fit=grow" : "--fit");
  if (fit !== "none" && !form.elements.orientation.checked) parts.push("--orientation=ignore");
  parts.push(name);
  return parts.join(" ");
}
