'use strict';
// A type guard for the errors the module throws: an Error whose `code` is a
// Node-API status name, or "Unknown" for a status the module cannot name.
const kCodes = new Set([
  'InvalidArg', 'ObjectExpected', 'StringExpected', 'NameExpected', 'FunctionExpected', 'NumberExpected',
  'BooleanExpected', 'ArrayExpected', 'GenericFailure', 'PendingException', 'Cancelled', 'EscapeCalledTwice',
  'HandleScopeMismatch', 'CallbackScopeMismatch', 'QueueFull', 'Closing', 'BigintExpected', 'DateExpected',
  'ArrayBufferExpected', 'DetachableArraybufferExpected', 'WouldDeadlock', 'NoExternalBuffersAllowed', 'Unknown',
]);

function isASN1Error(error) {
  return error instanceof Error && kCodes.has(error.code);
}

module.exports = { isASN1Error, ASN1ErrorCodes: Object.freeze([...kCodes]) };
