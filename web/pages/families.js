// The dashboard's order: each Command under the one its Trigger names, and
// each subsidiary family (a Command and the subsidiaries that belong to
// it) together, as a group of rows.

// Groups of {c, depth, ancestor}; a group starts with a Command that is no
// subsidiary. A Command whose parent is missing stands at the top.
export function families(commands) {
  const byName = new Map(commands.map((c) => [c.name.toLowerCase(), c]));
  const children = new Map();
  const roots = [];
  for (const c of commands) {
    const parent = c.parent && byName.get(c.parent.toLowerCase());
    if (parent && parent !== c) {
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(c);
    } else {
      roots.push(c);
    }
  }
  const groups = [];
  const seen = new Set();
  // The family of head, then the families of the other children met in it.
  const walk = (head, depth) => {
    if (seen.has(head)) return;
    const group = [];
    const later = [];
    const member = (c, d, ancestor) => {
      if (seen.has(c)) return;
      seen.add(c);
      group.push({ c, depth: d, ancestor });
      for (const child of children.get(c) || []) {
        if (child.subsidiary) member(child, d + 1, head.name);
        else later.push([child, d + 1]);
      }
    };
    member(head, depth, undefined);
    groups.push(group);
    for (const [child, d] of later) walk(child, d);
  };
  roots.forEach((c) => walk(c, 0));
  commands.forEach((c) => walk(c, 0));  // the rest of a loop of Triggers
  return groups;
}
