// The style-preset console's service calls: list, create, update and delete presets.
export { createPreset, deletePreset, getPresets, updatePreset } from '@core/service/api/presets';
