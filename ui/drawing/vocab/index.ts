// The drawing workbenches' shared vocabulary: layout types and view switches, polishing settings with
// their requirement lines and controls, visual styles and the creative-expansion presets.
export * from './viewSwitches';
export * from './enhance';
export * from './creativeStyles';
export { EnhanceControls, type EnhanceControlsProps } from './EnhanceControls';
