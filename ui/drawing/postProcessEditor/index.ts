// The canvas post-process editor and its rules.
export { DrawingPostProcess, type DrawingPostProcessProps } from './DrawingPostProcess';
export * from './postProcessModel';
export { adjustedPng, cutPng, pngBytes } from './render';
