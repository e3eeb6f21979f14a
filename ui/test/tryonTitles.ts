// The card titles of a try-on run of two model pictures and three scenes, model-major, as the seller sees them.
export const TWO_MODELS_THREE_SCENES = [
  '模特图1 · 情景 1',
  '模特图1 · 情景 2',
  '模特图1 · 情景 3',
  '模特图2 · 情景 1',
  '模特图2 · 情景 2',
  '模特图2 · 情景 3',
];
