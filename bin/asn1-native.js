#!/usr/bin/env node
'use strict';
// The asn1-native command: `decode` dumps any BER, one row per TLV with the
// value each primitive decodes to, or prints the decoded value as JSON;
// `encode` turns that JSON into DER, Base64 or PEM.
const { ASN1toJS } = require('../lib');
const { version } = require('../package.json');
const { readInput, inputBlocks } = require('./cli/input');
const { dump } = require('./cli/dump');
const { jsonReplacer, encodeDescription, pemDescription } = require('./cli/json');
const { Output } = require('./cli/output');

const kUsage = `Usage:
  asn1-native decode [FILE|-] [--der | --pem | --hex | --base64] [--json] [--max-size N]
  asn1-native encode [FILE|-] [--base64 | --pem LABEL] [--max-size N]
  asn1-native --help | --version

decode  reads BER (or DER) from FILE, or from standard input when FILE is "-"
        or missing, and prints one row per TLV, in the columns of
        openssl asn1parse: offset, d= depth, hl= header length, l= length
        of the contents ("inf" for the indefinite form, closed by an EOC
        row), cons or prim, and the tag. A primitive's row ends with what
        the value decoder makes of it, with its JavaScript type: BigInt,
        Boolean, NULL, OID (name and dotted form), String (with its ASN.1
        kind when it matters), Date, Buffer (OCTET STRING, hex), BitString,
        or Raw (contents hex) for types it does not decode. Any BER is
        dumped: certificates, CRLs, CSRs, CMS, PKCS#12. The input must be
        exactly one complete TLV: a truncated input, a length past the end
        or octets after the TLV are reported with their offset.
        The input form is detected: binary BER when the input is one TLV,
        otherwise PEM (every block is printed, under its label),
        hexadecimal text or Base64 text. Force one with:
          --der      binary
          --pem      PEM blocks
          --hex      hexadecimal text (white space and colons ignored)
          --base64   Base64 text (white space ignored)
        --json prints the value the value decoder reads (ASN1toJS) as JSON
        instead; for PEM, an array of {"label", "value"}. It fails on what
        that decoder does not read, such as a SET of several elements.
        Values that JSON lacks are written as tagged objects:
          {"type":"bigint","value":"123"}        INTEGER, decimal text
          {"type":"buffer","value":"0a0b"}       OCTET STRING, hex
          {"type":"arraybuffer","value":"..."}   an undecoded TLV, hex
          {"type":"time","value":"2024-01-02T03:04:05.000Z"}   a Date
        and inside the descriptive objects bytes are hex and dates ISO text:
          {"type":"bitstring","value":"f0","unusedBits":4}
          {"type":"date","kind":"general","date":"2024-01-02T03:04:05.000Z"}

encode  reads one JSON value from FILE or standard input, in the form that
        decode --json prints, and writes its DER encoding to standard
        output. JSON numbers are INTEGERs, strings take their natural string
        type, arrays are SEQUENCEs, null is NULL. The PEM form (an array of
        {"label", "value"}) is written as PEM blocks under those labels.
          --base64       write Base64 text instead (one line per PEM block)
          --pem LABEL    write PEM blocks with that label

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
  const options = { command: argv[0], file: '-', form: null, json: false, output: null, label: null,
    maxSize: kDefaultMaxSize };
  if (['--help', '-h', 'help'].includes(options.command)) return { command: 'help' };
  if (options.command === '--version') return { command: 'version' };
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

// Errors of one PEM block name its label.
function inBlock(label, run) {
  try {
    return run();
  } catch (error) {
    if (label !== null) error.message = `${label}: ${error.message}`;
    throw error;
  }
}

// The value decoder's reading, for --json.
function valueOf(bytes) {
  try {
    return ASN1toJS(bytes);
  } catch (error) {
    error.message += ' (--json prints only what the value decoder reads; without --json, decode dumps any BER)';
    throw error;
  }
}

function decode(options, output) {
  const blocks = inputBlocks(readInput(options.file, options.maxSize), options.form);
  if (options.json) {
    const decoded = blocks.map(({ label, bytes }) => ({ label, value: inBlock(label, () => valueOf(bytes)) }));
    const pem = blocks[0].label !== null;
    output.line(JSON.stringify(pem ? decoded : decoded[0].value, jsonReplacer, 2));
    return;
  }
  blocks.forEach(({ label, bytes, structure }, i) => {
    if (i > 0) output.line('');
    if (label !== null) output.line(label);
    dump(bytes, structure, (line) => output.line(line));
  });
}

const pemBlock = (label, der) =>
  `-----BEGIN ${label}-----\n${der.toString('base64').match(/.{1,64}/g).join('\n')}\n-----END ${label}-----\n`;

function encode(options, output) {
  let description;
  try {
    description = JSON.parse(readInput(options.file, options.maxSize).toString('utf8'));
  } catch (error) {
    if (error instanceof SyntaxError) throw new Error(`the input is not JSON: ${error.message}`);
    throw error;
  }
  const pem = pemDescription(description);
  const blocks = (pem ?? [{ label: null, value: description }])
    .map(({ label, value }) => ({ label, der: inBlock(label, () => encodeDescription(value)) }));
  const form = options.output ?? (pem ? 'pem' : 'der');
  for (const { label, der } of blocks) {
    if (form === 'der') output.write(der);
    else if (form === 'base64') output.line(der.toString('base64'));
    else output.write(pemBlock(options.label ?? label, der));
  }
}

function main(argv) {
  let options;
  const output = new Output(1);
  try {
    options = parseArguments(argv);
    if (options.command === 'help') output.line(kUsage);
    else if (options.command === 'version') output.line(`asn1-native ${version}`);
    else if (options.command === 'decode') decode(options, output);
    else encode(options, output);
    output.flush();
    return 0;
  } catch (error) {
    // A reader that closed the pipe (as `| head` does) wants no more: end quietly.
    if (error.code === 'EPIPE') return 0;
    const hint = error instanceof UsageError ? ' (see asn1-native --help)' : '';
    const code = error.code ? ` [${error.code}]` : '';
    process.stderr.write(`asn1-native${options ? ` ${options.command}` : ''}: ${error.message}${code}${hint}\n`);
    return 1;
  }
}

process.exitCode = main(process.argv.slice(2));
