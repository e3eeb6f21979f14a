// The reload flag as the set pages read it: true once after a page reset, for the first page that asks.
export { consumeReloadFlag, isReloadFlag } from './usePageMemory';
