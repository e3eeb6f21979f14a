// A set page's model lists follow the catalogue: a page shown before the catalogue arrives gets its lists and
// its models in use when it does, whichever model rule its profile has.
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { render, type Rendered } from '@test/render';
import { SMALL_CATALOGUE } from '@test/catalogue';
import { useStore } from '@core/session/store';
import { useSetModels } from './useSetPage';

let view: Rendered | undefined;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  act(() => useStore.getState().setModelConfigs([]));
});

type Rule = Parameters<typeof useSetModels>[0];
function Models({ rule }: { rule: Rule }) {
  const m = useSetModels(rule);
  return (
    <output>
      {JSON.stringify({
        draw: m.drawOptions.map((o) => o.value),
        llm: m.llmOptions.map((o) => o.value),
        drawModel: m.drawModel,
        llmModel: m.llmModel,
      })}
    </output>
  );
}
const shown = () => JSON.parse(view!.container.querySelector('output')!.textContent!);
const loaded = { draw: ['1001', '1002'], llm: ['2001'], drawModel: '1001', llmModel: '2001' };

describe('a set page model lists', () => {
  it.each([
    ['chosen on the page', { kind: 'page' } as Rule],
    ['kept in the store', { kind: 'store' } as Rule],
  ])(
    'models %s: a catalogue that arrives after the page gives the lists and the models',
    async (_r, rule) => {
      act(() => useStore.getState().setModelConfigs([]));
      view = await render(<Models rule={rule} />);
      expect(shown()).toEqual({ draw: [], llm: [], drawModel: '', llmModel: '' });
      act(() => useStore.getState().setModelConfigs(SMALL_CATALOGUE));
      expect(shown()).toEqual(loaded);
    },
  );
});
