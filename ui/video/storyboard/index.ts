// Storyboard planning of the product-video page: pure functions from the seller's choices and the
// language model's answers to checked storyboard shots and the prompts of their keyframes and clips.

export * from './types';
export * from './modelCapabilities';
export * from './contracts';
export * from './readers';
export * from './storyboardParsing';
export * from './shotPrompts';
export * from './checks';
export * from './merging';
export * from './clone';
export { closeOpenBrackets, parseTolerantJson } from '@kit/json';
