// ES module declarations of asn1-native/errors.
export * from './errors.js';
