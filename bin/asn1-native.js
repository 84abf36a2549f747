#!/usr/bin/env node
'use strict';
// The asn1-native command: `decode` prints ASN.1 as an indented tree or as
// JSON, `encode` turns a JSON description into DER, Base64 or PEM.
const fs = require('node:fs');
const { ASN1toJS, JStoASN1 } = require('../lib');

const kUsage = `Usage:
  asn1-native decode [FILE|-] [--der | --pem | --hex | --base64] [--json] [--max-size N]
  asn1-native encode [FILE|-] [--base64 | --pem LABEL] [--max-size N]
  asn1-native --help

decode  reads ASN.1 (BER or DER) from FILE, or from standard input when FILE is
        "-" or missing, and prints it as an indented tree, one value per line
        with its JavaScript type: BigInt, Date, OID (name and dotted form),
        String (with its ASN.1 kind when it matters), Buffer (OCTET STRING, hex),
        BitString, Set (naming attribute), Struct, context tags [n] and Raw
        (hex of a TLV that is not decoded). The input form is detected:
        PEM (every block is printed, under its label), hexadecimal text,
        Base64 text, or else binary DER. Force one with:
          --der      binary
          --pem      PEM blocks
          --hex      hexadecimal text (white space and colons ignored)
          --base64   Base64 text (white space ignored)
        --json prints JSON instead (for PEM, an array of {label, value}).
        Values that JSON lacks are written as tagged objects:
          {"type":"bigint","value":"123"}        INTEGER, decimal text
          {"type":"buffer","value":"0a0b"}       OCTET STRING, hex
          {"type":"arraybuffer","value":"..."}   undecoded bytes, hex
          {"type":"time","value":"2024-01-02T03:04:05.000Z"}   a Date
        and inside the descriptive objects bytes are hex and dates ISO text:
          {"type":"bitstring","value":"f0","unusedBits":4}
          {"type":"date","kind":"general","date":"2024-01-02T03:04:05.000Z"}

encode  reads one JSON value from FILE or standard input, in the form that
        decode --json prints (with "contains" for the members of a struct,
        as JStoASN1 reads them), and writes its DER encoding to standard
        output. JSON numbers are INTEGERs, strings take their natural string
        type, arrays are SEQUENCEs, null is NULL.
          --base64       write Base64 text instead
          --pem LABEL    write one PEM block with that label

--max-size N  refuses an input larger than N bytes (default 64M); N is a byte
              count, or a number with the suffix k, M or G (powers of 1024).
              A larger input is not read past N + 1 bytes.

Bad input prints one line on standard error and exits with status 1.`;

class UsageError extends Error {}

const kDefaultMaxSize = 64 * 1024 * 1024;
const kSizeUnits = { '': 1, k: 1024, m: 1024 ** 2, g: 1024 ** 3 };

// A byte count such as 1048576, 512k, 64M or 2G.
function parseSize(text) {
  const match = /^(\d+)([kmg]?)$/i.exec(text ?? '');
  const size = match ? Number(match[1]) * kSizeUnits[match[2].toLowerCase()] : 0;
  if (!Number.isSafeInteger(size) || size < 1) throw new UsageError('--max-size needs a byte count such as 1048576 or 64M');
  return size;
}

function parseArguments(argv) {
  const options = { command: argv[0], file: '-', form: null, json: false, output: 'der', label: null,
    maxSize: kDefaultMaxSize };
  if (options.command === '--help' || options.command === '-h' || options.command === 'help') {
    return { command: 'help' };
  }
  if (options.command !== 'decode' && options.command !== 'encode') {
    throw new UsageError(options.command === undefined ? 'missing command' : `unknown command "${options.command}"`);
  }
  let file = null;
  const decoding = options.command === 'decode';
  for (let i = 1; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--help' || arg === '-h') return { command: 'help' };
    if (decoding && ['--der', '--pem', '--hex', '--base64'].includes(arg)) {
      if (options.form) throw new UsageError(`${options.form} and ${arg} cannot be combined`);
      options.form = arg;
    } else if (decoding && arg === '--json') {
      options.json = true;
    } else if (!decoding && arg === '--base64') {
      options.output = 'base64';
    } else if (!decoding && arg === '--pem') {
      options.label = argv[++i];
      if (!options.label || !/^[\x21-\x2c\x2e-\x7e]+(?: [\x21-\x2c\x2e-\x7e]+)*$/.test(options.label)) {
        throw new UsageError('--pem needs a label such as CERTIFICATE');
      }
      options.output = 'pem';
    } else if (arg === '--max-size') {
      options.maxSize = parseSize(argv[++i]);
    } else if (arg.startsWith('-') && arg !== '-') {
      throw new UsageError(`unknown option "${arg}" for ${options.command}`);
    } else if (file !== null) {
      throw new UsageError('only one input file can be given');
    } else {
      file = arg;
    }
  }
  if (file !== null) options.file = file;
  return options;
}

const kChunkSize = 1024 * 1024;
const kRetryPause = new Int32Array(new SharedArrayBuffer(4));

// Reads what is available into buffer[offset..]; 0 at the end of the input.
// A non-blocking standard input (EAGAIN) is waited for, since the tool reads synchronously.
function readSome(fd, buffer, offset) {
  for (;;) {
    try {
      return fs.readSync(fd, buffer, offset, buffer.length - offset, null);
    } catch (error) {
      if (error.code === 'EOF') return 0;
      if (error.code !== 'EAGAIN') throw error;
      Atomics.wait(kRetryPause, 0, 0, 10);
    }
  }
}

// The whole input, read in chunks so that memory follows what was read (a regular
// file in one chunk of its size); an input past maxSize is refused as soon as
// maxSize + 1 bytes are in, or at once for a larger regular file.
function readInput(file, maxSize) {
  const name = file === '-' ? 'standard input' : file;
  const tooLarge = () => new Error(`${name} is larger than the --max-size of ${maxSize} bytes`);
  let fd;
  try {
    fd = file === '-' ? 0 : fs.openSync(file, 'r');
    const stat = fs.fstatSync(fd);
    if (stat.isFile() && stat.size > maxSize) throw tooLarge();
    const chunks = [];
    let chunk = Buffer.allocUnsafe(Math.min(stat.isFile() ? stat.size + 1 : kChunkSize, maxSize + 1));
    let filled = 0;
    let total = 0;
    for (;;) {
      const read = readSome(fd, chunk, filled);
      if (read === 0) break;
      filled += read;
      total += read;
      if (total > maxSize) throw tooLarge();
      if (filled === chunk.length) {
        chunks.push(chunk);
        chunk = Buffer.allocUnsafe(Math.min(kChunkSize, maxSize + 1 - total));
        filled = 0;
      }
    }
    chunks.push(chunk.subarray(0, filled));
    return chunks.length === 1 ? chunks[0] : Buffer.concat(chunks, total);
  } catch (error) {
    if (!error.code) throw error;
    throw new Error(`cannot read ${name}: ${error.code}`);
  } finally {
    if (fd !== undefined && fd !== 0) fs.closeSync(fd);
  }
}

// ---------------------------------------------------------------------------
// Input forms
// ---------------------------------------------------------------------------

const kPemBlock = /-----BEGIN ([^\r\n-]*)-----\r?\n([\s\S]*?)-----END \1-----/g;

function base64Bytes(text, what) {
  const compact = text.replace(/\s+/g, '');
  if (!/^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}(?:==)?|[A-Za-z0-9+/]{3}=?)?$/.test(compact)) {
    throw new Error(`${what} is not valid Base64`);
  }
  return Buffer.from(compact, 'base64');
}

function hexBytes(text) {
  const compact = text.replace(/[\s:]+/g, '');
  if (!/^(?:[0-9A-Fa-f]{2})*$/.test(compact)) throw new Error('the input is not valid hexadecimal text');
  return Buffer.from(compact, 'hex');
}

function pemBlocks(text) {
  const blocks = [];
  for (const [, label, body] of text.matchAll(kPemBlock)) {
    // Encapsulated headers ("Proc-Type: ...") end with an empty line before the Base64.
    const base64 = /^[^\r\n]*:/.test(body) ? body.slice(body.search(/\r?\n\r?\n/) + 1) : body;
    blocks.push({ label, bytes: base64Bytes(base64, `the PEM block "${label}"`) });
  }
  if (blocks.length === 0) throw new Error('no PEM block found (expected -----BEGIN LABEL-----)');
  return blocks;
}

const kMaxDepth = 128;

// The offset just past the TLV at `offset`, or -1 when the input ends inside it.
// Only delimits: the value decoder judges the contents.
function tlvEnd(bytes, offset, depth = 0) {
  if (depth > kMaxDepth) return -1;
  let at = offset + 1;
  if (at > bytes.length) return -1;
  if ((bytes[offset] & 0x1f) === 0x1f) {
    while (at < bytes.length && bytes[at] & 0x80) at++;
    at++;
  }
  if (at >= bytes.length) return -1;
  const first = bytes[at++];
  if (first === 0x80) {
    while (at + 1 < bytes.length && (bytes[at] !== 0 || bytes[at + 1] !== 0)) {
      at = tlvEnd(bytes, at, depth + 1);
      if (at < 0) return -1;
    }
    return at + 1 < bytes.length ? at + 2 : -1;
  }
  let length = first;
  if (first & 0x80) {
    const count = first & 0x7f;
    if (at + count > bytes.length) return -1;
    length = 0;
    for (let i = 0; i < count; i++) length = length * 256 + bytes[at++];
  }
  return at + length <= bytes.length ? at + length : -1;
}

// Refuses octets after the first TLV, which the value decoder ignores.
function checkTrailingOctets(bytes) {
  const end = tlvEnd(bytes, 0);
  if (end >= 0 && end < bytes.length) {
    throw new Error(`${bytes.length - end} trailing octets after the first TLV, at offset ${end}`);
  }
}

function isText(bytes) {
  return bytes.every((b) => b === 0x09 || b === 0x0a || b === 0x0d || (b >= 0x20 && b < 0x7f));
}

// The input as a list of { label, bytes }; label is null outside PEM.
function inputBlocks(bytes, form) {
  const text = () => bytes.toString('latin1');
  switch (form) {
    case '--der':
      return [{ label: null, bytes }];
    case '--pem':
      return pemBlocks(text());
    case '--hex':
      return [{ label: null, bytes: hexBytes(text()) }];
    case '--base64':
      return [{ label: null, bytes: base64Bytes(text(), 'the input') }];
  }
  if (bytes.length > 0 && isText(bytes)) {
    if (text().includes('-----BEGIN ')) return pemBlocks(text());
    const compact = text().replace(/\s+/g, '');
    if (compact.length > 0 && /^[0-9A-Fa-f:]+$/.test(compact)) return [{ label: null, bytes: hexBytes(compact) }];
    if (compact.length > 0) return [{ label: null, bytes: base64Bytes(compact, 'the input') }];
  }
  return [{ label: null, bytes }];
}

// ---------------------------------------------------------------------------
// Decoding output
// ---------------------------------------------------------------------------

// The dotted form of an OID name, read back from its DER encoding.
function dottedOid(oid) {
  if (oid.includes('.')) return oid;
  const contents = new Uint8Array(JStoASN1({ type: 'oid', oid }).toBER()).subarray(2);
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

const oidLabel = (oid) => (oid.includes('.') ? oid : `${oid} (${dottedOid(oid)})`);
const hexOf = (bytes) => Buffer.from(bytes).toString('hex');

function hexLines(bytes, indent) {
  const hex = hexOf(bytes);
  if (hex.length <= 64) return hex.length > 0 ? ` ${hex}` : '';
  return hex.match(/.{1,64}/g).map((line) => `\n${indent}  ${line}`).join('');
}

// One value as lines of the indented tree.
function tree(value, indent = '') {
  const line = (text) => `${indent}${text}`;
  if (value === null) return [line('NULL')];
  if (typeof value === 'boolean') return [line(`Boolean ${value}`)];
  if (typeof value === 'bigint') return [line(`BigInt ${value}`)];
  if (typeof value === 'string') return [line(`String ${JSON.stringify(value)}`)];
  if (value instanceof Date) return [line(`Date ${value.toISOString()}`)];
  if (Buffer.isBuffer(value)) return [line(`Buffer (${value.length} bytes)${hexLines(value, indent)}`)];
  if (value instanceof ArrayBuffer) return [line(`Raw (${value.byteLength} bytes)${hexLines(value, indent)}`)];
  if (Array.isArray(value)) {
    return [line(`Array (${value.length})`), ...value.flatMap((element) => tree(element, `${indent}  `))];
  }
  switch (value.type) {
    case 'oid':
      return [line(`OID ${oidLabel(value.oid)}`)];
    case 'string':
      return [line(`String (${value.kind}) ${JSON.stringify(value.value)}`)];
    case 'set': {
      const text = typeof value.value === 'string' ? JSON.stringify(value.value)
        : `(${value.value.kind}) ${JSON.stringify(value.value.value)}`;
      return [line(`Set ${oidLabel(value.name.oid)} = ${text}`)];
    }
    case 'date':
      return [line(`Date (${value.kind}) ${value.date.toISOString()}`)];
    case 'bitstring':
      return [line(`BitString (${value.value.length} bytes, ${value.unusedBits ?? 0} unused bits)` +
        hexLines(value.value, indent))];
    case 'struct':
      return [line(`Struct (${value.fieldNames.length})`),
        ...value.fieldNames.flatMap((name) => [`${indent}  ${name}:`, ...tree(value.value[name], `${indent}    `)])];
    default: // 'context'
      if (value.kind === 'implicit') {
        return [line(`[${value.value}] implicit (${value.contains.byteLength} bytes)${hexLines(value.contains, indent)}`)];
      }
      return [line(`[${value.value}] explicit`), ...tree(value.contains, `${indent}  `)];
  }
}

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

function decode(options) {
  const input = readInput(options.file, options.maxSize);
  if (input.length === 0) throw new Error('the input is empty');
  const blocks = inputBlocks(input, options.form);
  const decoded = blocks.map(({ label, bytes }) => {
    try {
      const value = ASN1toJS(bytes);
      checkTrailingOctets(bytes);
      return { label, value };
    } catch (error) {
      if (label !== null) error.message = `${label}: ${error.message}`;
      throw error;
    }
  });
  if (options.json) {
    const pem = blocks[0].label !== null;
    return `${JSON.stringify(pem ? decoded : decoded[0].value, jsonReplacer, 2)}\n`;
  }
  return decoded.map(({ label, value }) => `${label === null ? '' : `${label}\n`}${tree(value).join('\n')}\n`).join('\n');
}

// ---------------------------------------------------------------------------
// Encoding input
// ---------------------------------------------------------------------------

function hexField(text, where) {
  if (typeof text !== 'string' || !/^(?:[0-9A-Fa-f]{2})*$/.test(text)) throw new Error(`${where} must be hexadecimal text`);
  return Buffer.from(text, 'hex');
}

function dateField(text, where) {
  const date = new Date(text);
  if (typeof text !== 'string' || Number.isNaN(date.getTime())) throw new Error(`${where} must be a date such as 2024-01-02T03:04:05Z`);
  return date;
}

// The JSON description as the JavaScript value JStoASN1 takes.
function revive(value, where = 'the value') {
  if (Array.isArray(value)) return value.map((element, i) => revive(element, `${where}[${i}]`));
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
    case 'context':
      return { ...value, contains: revive(value.contains, `${where}.contains`) };
    case 'struct': {
      if (value.contains === null || typeof value.contains !== 'object') {
        throw new Error(`${where}.contains must hold the members of the struct`);
      }
      const contains = {};
      for (const [name, member] of Object.entries(value.contains)) contains[name] = revive(member, `${where}.contains.${name}`);
      return { ...value, contains };
    }
  }
  return value;
}

function encode(options) {
  let description;
  try {
    description = JSON.parse(readInput(options.file, options.maxSize).toString('utf8'));
  } catch (error) {
    if (error instanceof SyntaxError) throw new Error(`the input is not JSON: ${error.message}`);
    throw error;
  }
  const der = Buffer.from(JStoASN1(revive(description)).toBER());
  if (options.output === 'der') return der;
  const base64 = der.toString('base64');
  if (options.output === 'base64') return `${base64}\n`;
  return `-----BEGIN ${options.label}-----\n${base64.match(/.{1,64}/g).join('\n')}\n-----END ${options.label}-----\n`;
}

function main(argv) {
  let options;
  try {
    options = parseArguments(argv);
    if (options.command === 'help') {
      process.stdout.write(`${kUsage}\n`);
      return 0;
    }
    process.stdout.write(options.command === 'decode' ? decode(options) : encode(options));
    return 0;
  } catch (error) {
    const hint = error instanceof UsageError ? ' (see asn1-native --help)' : '';
    const code = error.code ? ` [${error.code}]` : '';
    process.stderr.write(`asn1-native${options ? ` ${options.command}` : ''}: ${error.message}${code}${hint}\n`);
    return 1;
  }
}

process.exitCode = main(process.argv.slice(2));
