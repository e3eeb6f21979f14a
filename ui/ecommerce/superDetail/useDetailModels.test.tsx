// The super detail page's model lists follow the catalogue: a page shown before the catalogue arrives gets
// its lists and its default drawing model when it does (a regeneration asks for a drawing model).
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { render, type Rendered } from '@test/render';
import { SMALL_CATALOGUE } from '@test/catalogue';
import { useStore } from '@core/session/store';
import { freshParams } from './params';
import { useDetailModels } from './useDetailModels';

let view: Rendered | undefined;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  act(() => useStore.getState().setModelConfigs([]));
});

function Models() {
  const m = useDetailModels(freshParams(), '');
  return (
    <output>
      {JSON.stringify({
        draw: m.drawOptions.map((o) => o.value),
        llm: m.llmOptions.map((o) => o.value),
        drawingModel: m.form.drawingModel,
        languageModel: m.form.languageModel,
      })}
    </output>
  );
}
const shown = () => JSON.parse(view!.container.querySelector('output')!.textContent!);
const loaded = { draw: ['1001', '1002'], llm: ['2001'], drawingModel: '1001', languageModel: '2001' };

describe('the super detail model lists', () => {
  it.each([
    ['before the page', true],
    ['after the page', false],
  ])('a catalogue that arrives %s gives the lists and the default models', async (_when, before) => {
    const arrive = () => act(() => useStore.getState().setModelConfigs(SMALL_CATALOGUE));
    if (before) arrive();
    else act(() => useStore.getState().setModelConfigs([]));
    view = await render(<Models />);
    if (!before) {
      expect(shown()).toEqual({ draw: [], llm: [], drawingModel: '', languageModel: '' });
      arrive();
    }
    expect(shown()).toEqual(loaded);
  });
});
