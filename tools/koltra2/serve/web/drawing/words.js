// What the node graph and the timeline say of a node, a link and a pose,
// made from the motion's data as the page of 'koltra2 show' says it
// (tools/koltra2/render/describe.cpp, which draws that page on the tool's
// side): the control center's browser suite holds the two drawings to each
// other, case by case.

// The numbers as the tool prints them: "%.1f", "%g" and "0x%04X".
export function fixed1(x) {
  // A number halfway between two tenths is an odd number of quarters, and
  // goes to the even tenth, as the C library rounds it; toFixed takes the
  // larger.
  const quarters = x * 4;
  if (Number.isInteger(quarters) && Math.abs(quarters % 2) === 1) {
    const down = Math.floor(x * 10);
    return ((down % 2 === 0 ? down : down + 1) / 10).toFixed(1);
  }
  return x.toFixed(1);
}

export function formatG(x) {
  if (x === 0) {
    return '0';
  }
  const exponent = Math.floor(Math.log10(Math.abs(x)));
  const trim = (digits) => (digits.includes('.') ? digits.replace(/\.?0+$/, '') : digits);
  // Six significant digits, read again: the exponent of the rounded value.
  const [mantissa, power] = x.toExponential(5).split('e');
  const rounded = Number(power);
  if (rounded < -4 || rounded >= 6 || exponent < -4) {
    const sign = rounded < 0 ? '-' : '+';
    return trim(mantissa) + 'e' + sign + String(Math.abs(rounded)).padStart(2, '0');
  }
  return trim(x.toFixed(Math.max(0, 5 - rounded)));
}

export function hex4(value) {
  return '0x' + value.toString(16).toUpperCase().padStart(4, '0');
}

// Text as a page may hold it: each control character (tab, line feed and
// carriage return aside) and each noncharacter becomes U+FFFD, as the tool's
// pages have it.
export function shown(text) {
  return text.replace(/[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F\uFDD0-\uFDEF\uFFFE\uFFFF]|[\uD83F\uD87F\uD8BF\uD8FF\uD93F\uD97F\uD9BF\uD9FF\uDA3F\uDA7F\uDABF\uDAFF\uDB3F\uDB7F\uDBBF\uDBFF][\uDFFE\uDFFF]/g,
    '\uFFFD');
}

// A name as the tool's terminal shows it (system::TerminalText): each
// control character, noncharacter and format character (the bidirectional
// overrides and isolates, the zero-width characters, the byte order mark,
// the tags: whatever shows nothing of its own and could make one name pose
// as another) written as an escape, \xNN below U+0100, \uNNNN, \UNNNNNNNN.
const HIDDEN = /[\p{Cc}\p{Cf}\p{Noncharacter_Code_Point}]/gu;

export function shownName(text) {
  return text.replace(HIDDEN, (character) => {
    const point = character.codePointAt(0);
    const hex = point.toString(16).toUpperCase();
    return point < 0x100 ? '\\x' + hex.padStart(2, '0')
      : point < 0x10000 ? '\\u' + hex.padStart(4, '0') : '\\U' + hex.padStart(8, '0');
  });
}

// At most `limit` characters, an ellipsis ending what was cut.
export function shorten(text, limit) {
  const characters = [...text];
  return characters.length > limit ? characters.slice(0, limit).join('') + '\u2026' : text;
}

// What a node shows, from the model's fields (docs/motion-model.md).
const uint16 = (value) => ((value % 65536) + 65536) % 65536;

export const isPose = (node) => node.kind === 'Pose';

export function poseTime(node) {
  return isPose(node) ? uint16(node.poseTime) : 0;
}

// The enabled axes' values: those after the pose's own are 0.
export function axisValues(node, enabledAxes) {
  if (!isPose(node)) {
    return [];
  }
  const values = new Array(Math.max(enabledAxes, 0)).fill(0);
  node.axisValues.slice(0, values.length).forEach((value, axis) => { values[axis] = uint16(value); });
  return values;
}

export function stepFields(node) {
  const fields = {
    Mif: ['mifArg1', 'mifArg2', 'mifArg3'],
    VarCon: ['leftVar', 'operation', 'rightConst'],
    VarVar: ['leftVar', 'operation', 'rightVar'],
  }[node.kind] || [];
  return fields.map((field) => String(node[field])).join(', ');
}

// "3 _POSE": the position and the file's keyword.
export function nodeHeading(motion, position) {
  return position + ' ' + motion.kinds[motion.model.nodes[position].kind].keyword;
}

export function nodeDetail(motion, position) {
  const node = motion.model.nodes[position];
  if (isPose(node)) {
    const byte = motion.view.timeBytes[position];
    return 'time ' + poseTime(node) + (byte !== poseTime(node) ? ", the board's time byte " + byte : '');
  }
  return stepFields(node);
}

export function originNote(node) {
  switch (node.origin) {
    case 'added':
      return 'the start node the library adds: the file has none';
    case 'movedToHead':
      return "the file's start node (its node " + (node.filePosition ?? -1) + '), moved to the head by the library';
    case 'movedFromHead':
      return "the file's first node, moved here by the library to make room for the start node";
    default:
      return '';
  }
}

export function nodeFindings(motion, position) {
  return motion.model.findings.filter((finding) => finding.node === position);
}

// Everything about the node, one fact a line, findings last, for hovering.
export function nodeDescription(motion, position) {
  const node = motion.model.nodes[position];
  const kind = motion.kinds[node.kind];
  let text = 'node ' + position + ': ' + kind.keyword + ' (' + kind.words + ')';
  if (node.name) {
    text += ' \u201C' + node.name + '\u201D';
  }
  if ((node.line ?? 0) > 0) {
    text += '\nline ' + node.line;
  }
  if ((node.filePosition ?? -1) >= 0 && node.filePosition !== position) {
    text += ", the file's node " + node.filePosition;
  }
  const origin = originNote(node);
  if (origin) {
    text += '\n' + origin;
  }
  if (position === 0) {
    text += '\nthe motion begins here';
  }
  const detail = nodeDetail(motion, position);
  if (detail) {
    text += '\n' + (isPose(node) ? detail : kind.keyword + ' ' + detail);
  }
  const axes = axisValues(node, motion.model.enabledAxes);
  if (axes.length > 0) {
    text += '\naxes: ' + axes.join(', ');
  }
  if (motion.model.format === 'POSEDEF_V1R4' && isPose(node) && node.flags !== 0) {
    text += '\nflags 0x' + (node.flags >>> 0).toString(16).toUpperCase().padStart(8, '0');
  }
  if (node.origin !== 'added') {
    text += '\nnextIndex ' + node.nextIndex + ', jumpIndex ' + node.jumpIndex;
  }
  if (!motion.view.reachable[position]) {
    text += '\nno link from the start node reaches it';
  }
  for (const finding of nodeFindings(motion, position)) {
    text += '\n' + finding.severity + ' ' + finding.code + ' (line ' + (finding.line ?? 0) + '): ' +
      finding.message;
  }
  return text;
}

// "node 5 → node 2 (loop, the file's jumpIndex 2)", "nextIndex 12 of node 3 names no node: ...".
export function linkDescription(motion, link) {
  const field = link.kind === 'next' ? 'nextIndex' : 'jumpIndex';
  if (link.to < 0) {
    const consequence = motion.model.format === 'POSEDEF_WORD_N' ? 'the library refuses the file'
      : link.kind === 'next' ? 'the motion ends after this node'
        : "the board's target is the end of the motion";
    return field + ' ' + link.index + ' of node ' + link.from + ' names no node: ' + consequence;
  }
  return 'node ' + link.from + ' \u2192 node ' + link.to + ' (' + link.kind +
    (link.index !== link.to ? ", the file's " + field + ' ' + link.index : '') + ')';
}
