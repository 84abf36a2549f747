'use strict';
// Walks a parseTLV tree without recursion, for the tests of asn1-native/tlv.

// Calls visit(node, depth) for every node in preorder; returns the greatest depth.
function walk(root, visit) {
  const stack = [[root, 0]];
  let deepest = 0;
  while (stack.length > 0) {
    const [node, depth] = stack.pop();
    if (depth > deepest) deepest = depth;
    visit(node, depth);
    if (node.constructed) for (let i = node.children.length - 1; i >= 0; i--) stack.push([node.children[i], depth + 1]);
  }
  return deepest;
}

// Where a node's octets end, end-of-contents octets included.
const endOf = (node) => node.offset + node.headerLength + node.length + (node.indefinite ? 2 : 0);

// The children of a constructed node follow one another and fill its contents exactly.
function checkChildrenFill(node) {
  let expected = node.offset + node.headerLength;
  for (const child of node.children) {
    if (child.offset !== expected) throw new Error(`a child of the node at ${node.offset} starts at ${child.offset}`);
    expected = endOf(child);
  }
  if (expected !== node.offset + node.headerLength + node.length)
    throw new Error(`the children of the node at ${node.offset} do not fill its length ${node.length}`);
}

// The input rebuilt from the nodes alone: each node's header octets, the
// contents of primitives and the end-of-contents octets of the indefinite
// form, in order. Equal to the input when the nodes cover it exactly.
function rebuild(root, input) {
  const parts = [];
  const openEnds = []; // where the contents of each open indefinite node end
  let at = 0;
  const emit = (bytes) => {
    parts.push(Buffer.from(bytes));
    at += bytes.length;
  };
  const closeUpTo = (offset) => {
    while (openEnds.length > 0 && openEnds[openEnds.length - 1] <= offset) {
      if (openEnds.pop() !== at) throw new Error(`an indefinite node's contents end at ${at}, not where it says`);
      emit([0, 0]);
    }
  };
  walk(root, (node) => {
    closeUpTo(node.offset);
    if (node.offset !== at) throw new Error(`the node at offset ${node.offset} follows octet ${at}`);
    emit(input.subarray(node.offset, node.offset + node.headerLength));
    if (!node.constructed) emit(node.contents);
    else checkChildrenFill(node);
    if (node.indefinite) openEnds.push(node.offset + node.headerLength + node.length);
  });
  closeUpTo(Infinity);
  return Buffer.concat(parts);
}

module.exports = { walk, rebuild, endOf };
