const svgNs = "http://www.w3.org/2000/svg";

export function svgNode(tag: string, attrs: Record<string, string | number>): SVGElement {
  const element = document.createElementNS(svgNs, tag);
  for (const [name, value] of Object.entries(attrs)) element.setAttribute(name, String(value));
  return element;
}
