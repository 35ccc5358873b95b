import { svgNode } from "../svg";

/** The product mark: a shield holding a ring, drawn in place. */
export function logo(): SVGElement {
  const svg = svgNode("svg", { viewBox: "0 0 24 24", class: "logo", "aria-hidden": "true" });
  svg.append(
    svgNode("path", { d: "M12 2.2 4 5.3v6.1c0 5 3.4 8.9 8 10.4 4.6-1.5 8-5.4 8-10.4V5.3z", class: "logo-shield" }),
    svgNode("circle", { cx: 12, cy: 11.6, r: 3.6, class: "logo-ring" }),
  );
  return svg;
}
