// The page's controls as the reader left them, kept in the browser's local
// storage so that a reload (or the next visit) starts from them. A browser
// that keeps no storage (a private window, a policy) gets the defaults,
// and the page works as before.

const KEY = "taviren.controls";

function stored() {
  try {
    const value = JSON.parse(localStorage.getItem(KEY) ?? "{}");
    return value && typeof value === "object" ? value : {};
  } catch {
    return {};
  }
}

// Sets each named control of the form, and the other controls given, to
// the value stored for its name. A list takes only a value it still offers,
// so that a value an older page stored cannot leave it blank; a number
// field takes any text, which the run judges as it judges what is typed.
export function restoreControls(form, others) {
  const values = stored();
  const controls = [...Array.from(form.elements).filter((e) => e.name), ...others];
  for (const control of controls) {
    if (!(control.name in values)) continue;
    const value = values[control.name];
    if (control.type === "checkbox") {
      if (typeof value === "boolean") control.checked = value;
    } else if (control.tagName === "SELECT") {
      if (Array.from(control.options).some((o) => o.value === value)) control.value = value;
    } else if (typeof value === "string") {
      control.value = value;
    }
  }
}

// Over what was stored: a control not built yet (the form's wait for the
// module) keeps its stored value.
export function rememberControls(form, others) {
  const values = stored();
  for (const control of [...Array.from(form.elements).filter((e) => e.name), ...others])
    values[control.name] = control.type === "checkbox" ? control.checked : control.value;
  try {
    localStorage.setItem(KEY, JSON.stringify(values));
  } catch {
    // Nowhere to keep them: the next visit starts from the defaults.
  }
}
