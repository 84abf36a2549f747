'use strict';
// The pure-JavaScript contenders, each with a walk that reads every value
// into JavaScript values comparable to ours: integers as BigInt, object
// identifiers as text, times as Dates, strings as strings, bytes as Buffers.
const forge = require('node-forge');
const asn1js = require('asn1js');
const rfc5280 = require('asn1.js-rfc5280');
const { ASN1: LapoASN1 } = require('@lapo/asn1js');

const F = forge.asn1.Type;

function forgeValue(node) {
  if (node.tagClass !== forge.asn1.Class.UNIVERSAL) {
    return { tag: node.type, value: Array.isArray(node.value) ? node.value.map(forgeValue) : node.value };
  }
  switch (node.type) {
    case F.BOOLEAN: return node.value !== '\x00';
    case F.INTEGER: return BigInt.asIntN(node.value.length * 8, BigInt('0x' + (forge.util.bytesToHex(node.value) || '0')));
    case F.OID: return forge.asn1.derToOid(node.value);
    case F.UTCTIME: return forge.asn1.utcTimeToDate(node.value);
    case F.GENERALIZEDTIME: return forge.asn1.generalizedTimeToDate(node.value);
    case F.UTF8: return forge.util.decodeUtf8(node.value);
    case F.PRINTABLESTRING: case F.IA5STRING: return node.value;
    case F.OCTETSTRING:
    case F.BITSTRING:
      return Array.isArray(node.value) ? node.value.map(forgeValue) : Buffer.from(node.value, 'binary');
    case F.NULL: return null;
    default: return Array.isArray(node.value) ? node.value.map(forgeValue) : node.value;
  }
}

const forgeFromDer = (der, options) => forge.asn1.fromDer(forge.util.createBuffer(der.toString('binary')), options);

function asn1jsValue(block) {
  if (block instanceof asn1js.Integer) return block.toBigInt();
  if (block instanceof asn1js.ObjectIdentifier) return block.valueBlock.toString();
  if (block instanceof asn1js.UTCTime || block instanceof asn1js.GeneralizedTime) return block.toDate();
  if (block instanceof asn1js.BaseStringBlock) return block.valueBlock.value;
  if (block instanceof asn1js.Boolean) return block.valueBlock.value;
  if (block instanceof asn1js.Null) return null;
  if (block instanceof asn1js.OctetString || block instanceof asn1js.BitString) {
    return Buffer.from(block.valueBlock.valueHexView);
  }
  if (block.valueBlock && Array.isArray(block.valueBlock.value)) return block.valueBlock.value.map(asn1jsValue);
  return Buffer.from(block.valueBlock.valueHexView || []);
}

function toArrayBuffer(der) {
  return der.buffer.slice(der.byteOffset, der.byteOffset + der.length);
}

const decoders = [
  { name: 'forge fromDer', fn: (der) => forgeFromDer(der) },
  { name: 'forge fromDer decodeBitStrings:false', fn: (der) => forgeFromDer(der, { decodeBitStrings: false }) },
  { name: 'forge fromDer + value walk', fn: (der) => forgeValue(forgeFromDer(der, { decodeBitStrings: false })) },
  { name: 'asn1.js rfc5280 Certificate.decode', fn: (der) => rfc5280.Certificate.decode(der, 'der') },
  { name: 'asn1js fromBER + value walk', fn: (der) => asn1jsValue(asn1js.fromBER(toArrayBuffer(der)).result) },
  { name: '@lapo/asn1js decode', fn: (der) => LapoASN1.decode(der) },
];

// The same objects rebuilt from values already made: the cost of allocating
// an equal output, with no parsing at all.
function rebuild(value) {
  if (Array.isArray(value)) return value.map(rebuild);
  if (Buffer.isBuffer(value)) return Buffer.from(value);
  if (value instanceof Date) return new Date(value.getTime());
  if (value instanceof ArrayBuffer) return value.slice(0);
  if (value && typeof value === 'object') {
    const out = {};
    for (const key of Object.keys(value)) out[key] = rebuild(value[key]);
    return out;
  }
  return value;
}

const encoders = {
  forgeTrees: (ders) => ders.map((der) => forgeFromDer(der, { decodeBitStrings: false })),
  forgeToDer: (tree) => Buffer.from(forge.asn1.toDer(tree).getBytes(), 'binary'),
  forgeToDerBytes: (tree) => forge.asn1.toDer(tree).getBytes(),
  asn1jsTrees: (ders) => ders.map((der) => asn1js.fromBER(toArrayBuffer(der)).result),
  asn1jsToBER: (tree) => tree.toBER(false),
};

module.exports = { decoders, rebuild, encoders, forgeFromDer, forgeValue, toArrayBuffer };
