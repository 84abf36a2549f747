'use strict';
// Standard output written synchronously in large pieces, so that memory stays
// bounded however long the dump, and a closed pipe shows at the first write
// after it closed (an Error whose code is EPIPE) rather than as an event later.
const fs = require('node:fs');

const kFlushSize = 64 * 1024;
const kRetryPause = new Int32Array(new SharedArrayBuffer(4));

function writeAll(fd, bytes) {
  for (let at = 0; at < bytes.length;) {
    try {
      at += fs.writeSync(fd, bytes, at, bytes.length - at);
    } catch (error) {
      if (error.code !== 'EAGAIN') throw error;
      Atomics.wait(kRetryPause, 0, 0, 10);
    }
  }
}

class Output {
  #fd;
  #parts = [];
  #size = 0;

  constructor(fd) {
    this.#fd = fd;
  }

  // Text or bytes, kept until enough is waiting.
  write(data) {
    this.#parts.push(typeof data === 'string' ? Buffer.from(data) : data);
    this.#size += this.#parts[this.#parts.length - 1].length;
    if (this.#size >= kFlushSize) this.flush();
  }

  line(text) {
    this.write(`${text}\n`);
  }

  flush() {
    writeAll(this.#fd, Buffer.concat(this.#parts, this.#size));
    this.#parts = [];
    this.#size = 0;
  }
}

module.exports = { Output };
