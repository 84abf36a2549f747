'use strict';
// The rows of `decode`: one per TLV in the columns `openssl asn1parse` users
// know (offset, depth, header length, length, form, tag), with the value the
// value decoder gives for a primitive, and an EOC row where an indefinite
// length ends.
const { ASN1toJS } = require('../../lib');

// The universal tags by number, named as asn1parse names them.
const kUniversalNames = [
  'EOC', 'BOOLEAN', 'INTEGER', 'BIT STRING', 'OCTET STRING', 'NULL', 'OBJECT', 'OBJECT DESCRIPTOR', 'EXTERNAL',
  'REAL', 'ENUMERATED', 'EMBEDDED PDV', 'UTF8STRING', 'RELATIVE OID', 'TIME', '<ASN1 15>', 'SEQUENCE', 'SET',
  'NUMERICSTRING', 'PRINTABLESTRING', 'T61STRING', 'VIDEOTEXSTRING', 'IA5STRING', 'UTCTIME', 'GENERALIZEDTIME',
  'GRAPHICSTRING', 'VISIBLESTRING', 'GENERALSTRING', 'UNIVERSALSTRING', '<ASN1 29>', 'BMPSTRING',
];
const kClassNames = { application: 'appl', context: 'cont', private: 'priv' };
const kHexPerLine = 64;

function tagName(node) {
  if (node.tagClass !== 'universal') return `${kClassNames[node.tagClass]} [ ${node.tag} ]`;
  return kUniversalNames[node.tag] ?? `<ASN1 ${node.tag}>`;
}

// The dotted form of OBJECT IDENTIFIER contents octets.
function dottedOid(contents) {
  const arcs = [];
  let value = 0n;
  for (const byte of contents) {
    value = (value << 7n) | BigInt(byte & 0x7f);
    if (byte & 0x80) continue;
    if (arcs.length === 0) arcs.push(value < 80n ? value / 40n : 2n, value < 80n ? value % 40n : value - 80n);
    else arcs.push(value);
    value = 0n;
  }
  return arcs.join('.');
}

const hexOf = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString('hex');

// Hex after a space when short, otherwise on lines of its own under `indent`.
function hexText(bytes, indent) {
  const hex = hexOf(bytes);
  if (hex.length <= kHexPerLine) return hex.length > 0 ? ` ${hex}` : '';
  return hex.match(new RegExp(`.{1,${kHexPerLine}}`, 'g')).map((line) => `\n${indent}${line}`).join('');
}

// What the value decoder makes of a primitive TLV, with its JavaScript type.
function valueText(value, node, indent) {
  if (value === null) return 'NULL';
  if (typeof value === 'boolean') return `Boolean ${value}`;
  if (typeof value === 'bigint') return `BigInt ${value}`;
  if (typeof value === 'string') return `String ${JSON.stringify(value)}`;
  if (value instanceof Date) return `Date ${value.toISOString()}`;
  if (Buffer.isBuffer(value)) return `Buffer (${value.length} bytes)${hexText(value, indent)}`;
  switch (value.type) {
    case 'oid':
      return value.oid.includes('.') ? `OID ${value.oid}` : `OID ${value.oid} (${dottedOid(node.contents)})`;
    case 'string':
      return `String (${value.kind}) ${JSON.stringify(value.value)}`;
    case 'date':
      return `Date (${value.kind}) ${value.date.toISOString()}`;
    case 'bitstring':
      return `BitString (${value.value.length} bytes, ${value.unusedBits ?? 0} unused bits)${hexText(value.value, indent)}`;
    default: // an undecoded type, an implicit context tag
      return `Raw (${node.length} bytes)${hexText(node.contents, indent)}`;
  }
}

// The row's value for a primitive `node`, whose whole TLV is `tlv`.
function primitiveValue(tlv, node, indent) {
  try {
    return valueText(ASN1toJS(tlv), node, indent);
  } catch (error) {
    return `(not decoded: ${error.message})${hexText(node.contents, indent)}`;
  }
}

function row(offset, depth, headerLength, length, form, name) {
  return `${String(offset).padStart(5)}:d=${String(depth).padEnd(2)} hl=${headerLength} l=${String(length).padStart(4)} ` +
    `${form}: ${'  '.repeat(depth)}${name}`;
}

// Calls `emit` with each row of `input`, whose readStructure() is `structure`.
function dump(input, structure, emit) {
  const visit = (node, depth, base) => {
    const offset = base + node.offset;
    const head = row(offset, depth, node.headerLength, node.indefinite ? 'inf' : node.length,
      node.constructed ? 'cons' : 'prim', tagName(node));
    if (!node.constructed) {
      const tlv = input.subarray(offset, offset + node.headerLength + node.length);
      emit(`${head}  ${primitiveValue(tlv, node, ' '.repeat(head.length - tagName(node).length + 2))}`);
      return;
    }
    emit(head);
    for (const child of node.children) visit(child, depth + 1, base);
    if (node.indefinite) emit(row(offset + node.headerLength + node.length, depth + 1, 2, 0, 'prim', 'EOC'));
  };
  structure.forEach(visit);
}

module.exports = { dump };
