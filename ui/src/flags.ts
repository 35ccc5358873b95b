// Country flags drawn as SVG in code: the page loads nothing from outside.
// Each flag is laid out on a 30 x 20 grid; a code we have no drawing for gets
// a neutral tile with its letters.

import { svgNode as node } from "./svg";

type Shape = { tag: "rect" | "circle" | "polygon"; attrs: Record<string, string | number> };

const rect = (x: number, y: number, width: number, height: number, fill: string): Shape => ({
  tag: "rect",
  attrs: { x, y, width, height, fill },
});

const circle = (cx: number, cy: number, r: number, fill: string): Shape => ({
  tag: "circle",
  attrs: { cx, cy, r, fill },
});

/** A five-pointed star with one point up. */
function star(cx: number, cy: number, outer: number, fill: string): Shape {
  const inner = outer * 0.382;
  const points: string[] = [];
  for (let i = 0; i < 10; i += 1) {
    const radius = i % 2 === 0 ? outer : inner;
    const angle = -Math.PI / 2 + (i * Math.PI) / 5;
    points.push(`${(cx + radius * Math.cos(angle)).toFixed(2)},${(cy + radius * Math.sin(angle)).toFixed(2)}`);
  }
  return { tag: "polygon", attrs: { points: points.join(" "), fill } };
}

function germany(): Shape[] {
  const third = 20 / 3;
  return [rect(0, 0, 30, third, "#000000"), rect(0, third, 30, third, "#DD0000"), rect(0, 2 * third, 30, third, "#FFCE00")];
}

function singapore(): Shape[] {
  const shapes = [rect(0, 0, 30, 10, "#EF3340"), rect(0, 10, 30, 10, "#FFFFFF")];
  shapes.push(circle(6.7, 5, 3.6, "#FFFFFF"), circle(8.1, 5, 3.3, "#EF3340"));
  for (let i = 0; i < 5; i += 1) {
    const angle = -Math.PI / 2 + (i * 2 * Math.PI) / 5;
    shapes.push(star(10.1 + 1.9 * Math.cos(angle), 5.1 + 1.9 * Math.sin(angle), 0.62, "#FFFFFF"));
  }
  return shapes;
}

function unitedStates(): Shape[] {
  const stripe = 20 / 13;
  const shapes = [rect(0, 0, 30, 20, "#FFFFFF")];
  for (let i = 0; i < 13; i += 2) shapes.push(rect(0, i * stripe, 30, stripe, "#B22234"));
  const cantonHeight = 7 * stripe;
  shapes.push(rect(0, 0, 12, cantonHeight, "#3C3B6E"));
  // Nine rows alternating six and five stars: the fifty of the canton.
  for (let row = 0; row < 9; row += 1) {
    const y = ((row + 1) * cantonHeight) / 10;
    for (let col = row % 2; col < 11; col += 2) shapes.push(star(col + 1, y, 0.42, "#FFFFFF"));
  }
  return shapes;
}

function somalia(): Shape[] {
  return [rect(0, 0, 30, 20, "#4189DD"), star(15, 10.6, 5.2, "#FFFFFF")];
}

const drawings: Record<string, () => Shape[]> = {
  DE: germany,
  SG: singapore,
  US: unitedStates,
  SO: somalia,
};

/** An <svg> of the flag, decorative: callers name the country in text. */
export function flag(countryCode: string, className = "flag"): SVGElement {
  const code = countryCode.toUpperCase();
  const svg = node("svg", { viewBox: "0 0 30 20", class: className, "aria-hidden": "true", focusable: "false" });
  const draw = Object.hasOwn(drawings, code) ? drawings[code] : undefined;
  if (draw) {
    for (const shape of draw()) svg.append(node(shape.tag, shape.attrs));
  } else {
    svg.classList.add("flag-unknown");
    const letters = node("text", { x: 15, y: 13.6, "text-anchor": "middle", class: "flag-letters" });
    letters.textContent = code.slice(0, 3) || "?";
    svg.append(node("rect", { width: 30, height: 20, class: "flag-tile" }), letters);
  }
  return svg;
}
