'use strict';
// The JSON form of decoded values, both ways: the tagged objects that stand
// for the values JSON lacks (BigInt, Buffer, ArrayBuffer, Date), and the list
// of { label, value } that a PEM input gives.

const { JStoASN1 } = require('../../lib');

const hexOf = (bytes) => Buffer.from(bytes).toString('hex');

// JSON.stringify replacer for the values JSON lacks; `this[key]` is the value before toJSON.
function jsonReplacer(key, value) {
  const original = this[key];
  if (typeof original === 'bigint') return { type: 'bigint', value: original.toString() };
  if (original instanceof Date) {
    return this.type === 'date' && key === 'date' ? original.toISOString() : { type: 'time', value: original.toISOString() };
  }
  if (Buffer.isBuffer(original)) return this.type === 'bitstring' && key === 'value' ? hexOf(original) : { type: 'buffer', value: hexOf(original) };
  if (original instanceof ArrayBuffer) return { type: 'arraybuffer', value: hexOf(original) };
  return value;
}

function hexField(text, where) {
  if (typeof text !== 'string' || !/^[0-9A-Fa-f]*$/.test(text) || text.length % 2 !== 0) throw new Error(`${where} must be hexadecimal text`);
  return Buffer.from(text, 'hex');
}

function dateField(text, where) {
  const date = new Date(text);
  if (typeof text !== 'string' || Number.isNaN(date.getTime())) throw new Error(`${where} must be a date such as 2024-01-02T03:04:05Z`);
  return date;
}

// The JSON description as the JavaScript value JStoASN1 takes. The arrays and
// explicit tags that hold an undecoded element (an ArrayBuffer, which JStoASN1
// refuses) are added to `raw`.
function revive(value, raw, where = 'the value') {
  const holdsRaw = (element) => element instanceof ArrayBuffer || raw.has(element);
  if (Array.isArray(value)) {
    const elements = value.map((element, i) => revive(element, raw, `${where}[${i}]`));
    if (elements.some(holdsRaw)) raw.add(elements);
    return elements;
  }
  if (value === null || typeof value !== 'object') return value;
  switch (value.type) {
    case 'bigint':
      if (typeof value.value !== 'string' || !/^-?\d+$/.test(value.value)) throw new Error(`${where}.value must be decimal text`);
      return BigInt(value.value);
    case 'buffer':
      return hexField(value.value, `${where}.value`);
    case 'arraybuffer': {
      const bytes = hexField(value.value, `${where}.value`);
      return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
    }
    case 'time':
      return dateField(value.value, `${where}.value`);
    case 'bitstring':
      return { ...value, value: hexField(value.value, `${where}.value`) };
    case 'date':
      return { ...value, date: dateField(value.date, `${where}.date`) };
    case 'context': {
      const context = { ...value, contains: revive(value.contains, raw, `${where}.contains`) };
      if (context.kind === 'explicit' && holdsRaw(context.contains)) raw.add(context);
      return context;
    }
    case 'struct': {
      // Decoding prints the members under "value"; JStoASN1 reads them from "contains".
      const members = value.contains ?? value.value;
      if (members === null || typeof members !== 'object') {
        throw new Error(`${where}.contains must hold the members of the struct`);
      }
      const contains = {};
      for (const [name, member] of Object.entries(members)) contains[name] = revive(member, raw, `${where}.contains.${name}`);
      return { ...value, contains };
    }
  }
  return value;
}

function derLength(length) {
  if (length < 0x80) return [length];
  const octets = [];
  for (let rest = length; rest > 0; rest = Math.floor(rest / 256)) octets.unshift(rest % 256);
  return [0x80 | octets.length, ...octets];
}

const tlv = (identifier, parts) => {
  const length = parts.reduce((sum, part) => sum + part.length, 0);
  return Buffer.concat([identifier, Buffer.from(derLength(length)), ...parts]);
};

// The DER of a revived description. JStoASN1 writes it, except for undecoded
// elements, which are written back as they were read: a SEQUENCE or explicit
// tag that holds one is assembled here, with the identifier JStoASN1 gives it.
function toDer(value, raw) {
  if (value instanceof ArrayBuffer) return Buffer.from(value);
  if (!raw.has(value)) return Buffer.from(JStoASN1(value).toBER());
  if (Array.isArray(value)) {
    return tlv(Buffer.from([0x30]), value.filter((element) => element !== undefined).map((element) => toDer(element, raw)));
  }
  const empty = Buffer.from(JStoASN1({ ...value, contains: null }).toBER()); // identifier, 02, 05 00
  return tlv(empty.subarray(0, empty.length - 3), [toDer(value.contains, raw)]);
}

// The DER that a JSON description (as decode --json prints it) stands for.
function encodeDescription(description) {
  const raw = new WeakSet();
  return toDer(revive(description, raw), raw);
}

// The PEM form, an array of { label, value } as decode --json prints it for PEM
// input, or null for any other description. No value JStoASN1 takes has this
// shape, since an object without `type` is refused.
function pemDescription(description) {
  const isBlock = (item) => item !== null && typeof item === 'object' && !Array.isArray(item) &&
    typeof item.label === 'string' && 'value' in item && !('type' in item);
  return Array.isArray(description) && description.length > 0 && description.every(isBlock) ? description : null;
}

module.exports = { jsonReplacer, encodeDescription, pemDescription };
