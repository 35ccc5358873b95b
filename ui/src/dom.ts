// A few helpers for building and updating the DOM without a framework. Text
// always goes in through textContent, never as markup.

type Child = Node | string | null | undefined | false;
type Listener = (event: Event) => void;
type Props = Record<string, string | number | boolean | undefined | Listener>;

/** `h("button", { class: "x", onclick: fn, disabled: true }, "Label")` */
export function h<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  props: Props = {},
  ...children: Child[]
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (value === undefined || value === false) continue;
    if (typeof value === "function") {
      element.addEventListener(key.slice(2), value);
    } else if (key === "class") {
      element.className = String(value);
    } else if (key === "text") {
      element.textContent = String(value);
    } else {
      element.setAttribute(key, value === true ? "" : String(value));
    }
  }
  for (const child of children) if (child !== null && child !== undefined && child !== false) element.append(child);
  return element;
}

/** Writes only on change, so polling does not churn the DOM or selection. */
export function setText(element: Element, text: string): void {
  if (element.textContent !== text) element.textContent = text;
}

export function setAttr(element: Element, name: string, value: string | null): void {
  if (value === null) {
    if (element.hasAttribute(name)) element.removeAttribute(name);
  } else if (element.getAttribute(name) !== value) {
    element.setAttribute(name, value);
  }
}

export function setFlag(element: Element, name: string, on: boolean): void {
  setAttr(element, name, on ? "" : null);
}

/** A card with a heading; `body` is where the card's content goes. */
export function card(title: string, id: string, ...extra: Child[]): { root: HTMLElement; body: HTMLElement } {
  const heading = h("h2", { class: "card-title", id: `${id}-title`, text: title }, ...extra);
  const body = h("div", { class: "card-body" });
  const root = h("section", { class: `card card-${id}`, "aria-labelledby": `${id}-title`, "data-testid": id }, heading, body);
  return { root, body };
}
