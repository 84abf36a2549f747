'use strict';
// The TLVs of one input for the dump, read by parseTLV. A large input is read
// in pieces, so that the nodes of no more than one piece are alive at a time:
// the headers of the constructed TLVs larger than a piece are read here, and
// every TLV inside them that fits a piece is handed to parseTLV on its own.
// Whatever this reading does not expect (an indefinite length, a fault, deep
// nesting, trailing octets) is left to parseTLV over the whole input, which
// judges the input and throws its faults with their offsets.
const { parseTLV } = require('../../lib/tlv');

const kPieceSize = 1024 * 1024;
// Pieces are for the shallow trees of real material; deeper ones are read
// whole, so that parseTLV applies its nesting bound.
const kPieceDepth = 64;
const kTagClasses = ['universal', 'application', 'context', 'private'];

// The header of a TLV at `offset` that ends by `end`, as a node without
// children, or null when it is not a definite-length header that fits.
function readHeader(bytes, offset, end) {
  let at = offset;
  if (at >= end) return null;
  const first = bytes[at++];
  let tag = first & 0x1f;
  if (tag === 0x1f) {
    tag = 0;
    for (let more = true; more;) {
      if (at >= end || tag >= 2 ** 25) return null;
      more = (bytes[at] & 0x80) !== 0;
      tag = tag * 128 + (bytes[at++] & 0x7f);
    }
  }
  if (at >= end) return null;
  let length = bytes[at++];
  if (length & 0x80) {
    const count = length & 0x7f;
    if (count === 0 || count > 6 || at + count > end) return null;
    length = 0;
    for (let i = 0; i < count; i++) length = length * 256 + bytes[at++];
  }
  if (at + length > end) return null;
  const start = at;
  return { tagClass: kTagClasses[first >> 6], tag, constructed: (first & 0x20) !== 0, offset, headerLength: at - offset,
    length, indefinite: false, children: (first & 0x20) !== 0 ? [] : undefined,
    contents: bytes.subarray(start, start + length) };
}

function deepest(node, depth = 0) {
  return node.constructed ? node.children.reduce((most, child) => Math.max(most, deepest(child, depth + 1)), depth) : depth;
}

// Calls visit(node, depth, base) for the TLV whose header is `header` and
// for what it holds, in order: a TLV that fits a piece as parseTLV's tree
// (its offsets counted from `base`), a larger one as its header node (base 0)
// followed by its contents. False, after some calls, when the input needs the
// whole reading.
function visitPieces(bytes, header, depth, visit) {
  const size = header.headerLength + header.length;
  if (size <= kPieceSize) {
    let root;
    try {
      root = parseTLV(bytes.subarray(header.offset, header.offset + size));
    } catch {
      return false;
    }
    if (depth + deepest(root) >= kPieceDepth) return false;
    visit(root, depth, header.offset);
    return true;
  }
  if (depth >= kPieceDepth) return false;
  visit(header, depth, 0);
  if (!header.constructed) return true;
  const end = header.offset + size;
  for (let at = header.offset + header.headerLength; at < end;) {
    const child = readHeader(bytes, at, end);
    if (child === null || !visitPieces(bytes, child, depth + 1, visit)) return false;
    at += child.headerLength + child.length;
  }
  return true;
}

// The TLVs of `bytes`, which must be exactly one BER TLV: an object whose
// forEach(visit) calls visit(node, depth, base) as visitPieces does. Throws
// parseTLV's Error on a fault.
function readStructure(bytes) {
  const header = bytes.length > kPieceSize ? readHeader(bytes, 0, bytes.length) : null;
  const inPieces = header !== null && header.headerLength + header.length === bytes.length &&
    visitPieces(bytes, header, 0, () => {});
  if (inPieces) return { forEach: (visit) => visitPieces(bytes, header, 0, visit) };
  const root = parseTLV(bytes);
  return { forEach: (visit) => visit(root, 0, 0) };
}

module.exports = { readStructure };
