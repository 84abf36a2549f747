'use strict';
// The input of both commands: read in chunks under a size cap, and for
// `decode` split into the TLVs to dump, from binary BER or from PEM,
// hexadecimal or Base64 text.
const fs = require('node:fs');
const { readStructure } = require('./structure');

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

const kPemBlock = /-----BEGIN ([^\r\n-]*)-----\r?\n([\s\S]*?)-----END \1-----/g;
// Plain character classes only: a repeated group would exhaust the regular
// expression engine's stack on an input of many megabytes.
function isBase64(compact) {
  const body = compact.replace(/={1,2}$/, '');
  const padding = compact.length - body.length;
  if (!/^[A-Za-z0-9+/]*$/.test(body)) return false;
  return padding === 0 ? body.length % 4 !== 1 : body.length % 4 === 4 - padding;
}

const isHex = (compact) => /^[0-9A-Fa-f:]+$/.test(compact) && compact.replace(/:+/g, '').length % 2 === 0;

function base64Bytes(text, what) {
  const compact = text.replace(/\s+/g, '');
  if (!isBase64(compact)) {
    throw new Error(`${what} is not valid Base64`);
  }
  return Buffer.from(compact, 'base64');
}

function hexBytes(text) {
  const compact = text.replace(/[\s:]+/g, '');
  if (!/^[0-9A-Fa-f]*$/.test(compact) || compact.length % 2 !== 0) throw new Error('the input is not valid hexadecimal text');
  return Buffer.from(compact, 'hex');
}

function pemBlocks(text) {
  const blocks = [];
  for (const [, label, body] of text.matchAll(kPemBlock)) {
    // Encapsulated headers ("Proc-Type: ...") end with an empty line before the Base64.
    const base64 = /^[^\r\n]*:/.test(body) ? body.slice(body.search(/\r?\n\r?\n/) + 1) : body;
    blocks.push({ label, what: label, bytes: base64Bytes(base64, `the PEM block "${label}"`) });
  }
  if (blocks.length === 0) throw new Error('no PEM block found (expected -----BEGIN LABEL-----)');
  return blocks;
}

const isText = (bytes) => bytes.every((b) => b === 0x09 || b === 0x0a || b === 0x0d || (b >= 0x20 && b < 0x7f));

// Binary BER unless the input fails to be one TLV and is text in one of the forms.
function detectedBlocks(bytes) {
  let binaryError;
  try {
    return [{ label: null, bytes, structure: readStructure(bytes) }];
  } catch (error) {
    binaryError = error;
  }
  if (!isText(bytes)) throw binaryError;
  const text = bytes.toString('latin1');
  if (text.includes('-----BEGIN ')) return pemBlocks(text);
  const compact = text.replace(/\s+/g, '');
  if (isHex(compact)) {
    return [{ label: null, what: 'the input read as hexadecimal text', bytes: hexBytes(compact) }];
  }
  if (compact.length > 0 && isBase64(compact)) {
    return [{ label: null, what: 'the input read as Base64', bytes: base64Bytes(compact, 'the input') }];
  }
  throw new Error(`the input is neither one BER TLV (${binaryError.message}) nor PEM, hexadecimal or Base64 text`);
}

function formBlocks(bytes, form) {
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
    default:
      return detectedBlocks(bytes);
  }
}

// The input as a list of { label, bytes, structure }: label is null outside PEM,
// and structure the TLVs of the one TLV that each block must be exactly.
function inputBlocks(bytes, form) {
  if (bytes.length === 0) throw new Error('the input is empty');
  return formBlocks(bytes, form).map((block) => {
    if (block.structure) return block;
    try {
      return { ...block, structure: readStructure(block.bytes) };
    } catch (error) {
      if (block.what) error.message = `${block.what}: ${error.message}`;
      throw error;
    }
  });
}

module.exports = { readInput, inputBlocks };
