// The editing rules of a motion's model (docs/motion-model.md): a node
// added after another into its chain, moved, removed, or given another
// kind, every link kept on the node it names; each a plain function of the
// model and the session's facts of motion files, apart from the view that
// calls it.
export const NEW_AXIS_VALUE = 0x0800;
export const NEW_POSE_TIME = 30;
// What a node holds for display alone, which the writer does not read.
const SHOWN_ONLY = ['line', 'origin', 'filePosition', 'axisText'];

export const isWordN = (model) => model.format === 'POSEDEF_WORD_N';
export const kindOf = (node) => node.kind || 'Pose';

// Whether a node of its kind goes on to a next node, and jumps, as the
// session's kinds say.
export const hasNext = (facts, node) => facts.kindsByName[kindOf(node)].hasNext;
export const jumps = (facts, node) => facts.kindsByName[kindOf(node)].jumps;

// The ranged fields of a kind in the model's format: [{field, low, high}].
export function fieldsOf(facts, model, kind) {
  return facts.kindsByName[kind].fields[model.format] || [];
}

export function rangeOf(facts, model, kind, field) {
  return fieldsOf(facts, model, kind).find((range) => range.field === field);
}

// The kinds of node the model's format holds.
export function kindsOf(facts, model) {
  const format = facts.formats.find((f) => f.name === model.format);
  return format ? format.kinds : [];
}

export function mostAxes(model) {
  return model.nodes.reduce((most, node) => Math.max(most, (node.axisValues || []).length), 0);
}

// The links of every node moved with the nodes they name: `place(k)` is the
// new number of old node k, or -1 for one removed, whose links then lead
// where `instead(k)` says.
export function relink(model, count, place, instead) {
  const wordN = isWordN(model);
  const moved = (link, none) => {
    if (link === null || link === undefined || link < 0 || link > count) {
      return link;
    }
    if (link === count) {
      return wordN ? model.nodes.length : link;  // past the last pose ends the motion
    }
    let target = link;
    const seen = new Set();
    while (place(target) === -1) {
      seen.add(target);
      target = instead(target);
      if (target === none || target === null || seen.has(target)) {
        return none;
      }
    }
    return place(target);
  };
  for (const node of model.nodes) {
    if (wordN) {
      node.nextIndex = moved(node.nextIndex, -1);
      node.jumpIndex = moved(node.jumpIndex, -1);
    } else {
      if ('next' in node) {
        node.next = moved(node.next, null);
      }
      if ('jump' in node) {
        node.jump = moved(node.jump, null);
      }
    }
  }
}

// A new node of `kind`, a pose like the last pose at or before `after`.
export function newNode(facts, model, kind, after) {
  const wordN = isWordN(model);
  let pose = null;
  for (let k = after; k >= 0 && !pose; --k) {
    pose = kindOf(model.nodes[k]) === 'Pose' ? model.nodes[k] : null;
  }
  const node = wordN ? { kind: 'Pose' } : { kind, name: '' };
  for (const { field } of fieldsOf(facts, model, node.kind)) {
    if (field === 'poseTime') {
      node.poseTime = pose ? pose.poseTime : NEW_POSE_TIME;
    } else if (field === 'axisValues') {
      node.axisValues = pose ? [...pose.axisValues]
        : new Array(Math.max(mostAxes(model), 1)).fill(NEW_AXIS_VALUE);
    } else if (field === 'next' || field === 'jump') {
      node[field] = null;
    } else if (field === 'nextIndex' || field === 'jumpIndex') {
      node[field] = -1;
    } else if (field !== 'layout') {
      node[field] = 0;
    }
  }
  return node;
}

// Node k and its neighbour `by` away change places; links follow the nodes.
export function moveNode(model, k, by) {
  const j = k + by;
  const count = model.nodes.length;
  [model.nodes[k], model.nodes[j]] = [model.nodes[j], model.nodes[k]];
  relink(model, count, (x) => (x === k ? j : x === j ? k : x), () => null);
  return j;
}

// Node k goes; links to it lead where it led.
export function removeNode(facts, model, k) {
  const count = model.nodes.length;
  const removed = model.nodes[k];
  const instead = isWordN(model) ? removed.nextIndex : (hasNext(facts, removed) ? removed.next : null);
  model.nodes.splice(k, 1);
  relink(model, count, (x) => (x === k ? -1 : x > k ? x - 1 : x), () => instead);
  return Math.min(k, model.nodes.length - 1);
}

// A node of `kind` after node `after` (-1: at the head), into its chain:
// the node before leads to it, and it to where that one led.
export function addNode(facts, model, kind, after) {
  const at = after + 1;
  const count = model.nodes.length;
  const node = newNode(facts, model, kind, after);
  const before = after >= 0 ? model.nodes[after] : null;
  model.nodes.splice(at, 0, node);
  relink(model, count, (x) => (x >= at ? x + 1 : x), () => null);
  if (before && isWordN(model)) {
    node.nextIndex = before.nextIndex;
    before.nextIndex = at;
  } else if (before && hasNext(facts, before)) {
    if (hasNext(facts, node)) {
      node.next = before.next === undefined ? null : before.next;
    }
    before.next = at;
  }
  return at;
}

// Node k of another kind: the fields the new kind has that it lacks are
// added, the rest kept.
export function changeKind(facts, model, k, kind) {
  const node = model.nodes[k];
  const made = newNode(facts, model, kind, k - 1);
  for (const [name, value] of Object.entries(made)) {
    if (!(name in node) || name === 'kind') {
      node[name] = value;
    }
  }
}

// The model as the control center takes it: what is kept for display, and
// what the nodes tell, left out.
export function outgoing(model) {
  const sent = JSON.parse(JSON.stringify(model));
  for (const field of ['findings', 'verdict', 'fileStamp', 'enabledAxes']) {
    delete sent[field];
  }
  sent.start = sent.nodes.length > 0 && kindOf(sent.nodes[0]) === 'StartMot' ? 0 : null;
  for (const node of sent.nodes) {
    for (const field of SHOWN_ONLY) {
      delete node[field];
    }
    if (!isWordN(sent)) {
      // The writer writes the links by next and jump.
      delete node.nextIndex;
      delete node.jumpIndex;
    }
  }
  return sent;
}
