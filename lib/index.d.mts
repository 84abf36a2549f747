// ES module declarations of asn1-native: the named exports of the CommonJS
// entry, and the whole module as the default export.
import * as asn1 from './index.js';

export * from './index.js';
export default asn1;
