// The node graph and the timeline, put on the page as the control center
// drew them (tools/koltra2/render/drawing.h, which draws `koltra2 show`'s
// page too): each element of the drawing's data made as it stands, its
// attributes in their order, every text set as text. Nothing is laid out,
// worded or counted here.
const SVG = 'http://www.w3.org/2000/svg';

// An element of the data's shape, ["tag", {attributes}, child, ...], a
// child a string of text or another element; inside an svg, SVG's own.
export function draw(drawn, inSvg = false) {
  if (typeof drawn === 'string') {
    return document.createTextNode(drawn);
  }
  const [tag, attributes, ...children] = drawn;
  const svg = inSvg || tag === 'svg';
  const made = svg ? document.createElementNS(SVG, tag) : document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    made.setAttribute(name, value);
  }
  for (const child of children) {
    made.append(draw(child, svg));
  }
  return made;
}
