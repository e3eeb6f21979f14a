// The one tolerant reader of language-model answers: every page that reads JSON out of a model's text goes
// through these entry points and repairs instead of scanning brackets of its own.

export {
  balancedObjectSlices,
  closeOpenBrackets,
  findFirstJsonObject,
  isPlainObject,
  scanBalancedObject,
  stringEnd,
  tryParseJson,
  walkJson,
} from './scan';
// Every repair is an entry point of its own.
export * from './repairs';
export { afterStructuredMarker, codeFenceBlocks, stripCodeFence, stripThinkBlocks } from './strip';
export { analysisCandidates, findLargestJsonObject, parseAnalysisJson } from './largest';
export { parseTolerantJson, TOLERANT_JSON_ERROR } from './tolerant';
