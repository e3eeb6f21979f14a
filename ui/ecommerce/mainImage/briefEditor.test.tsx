import { act, useEffect, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, typeInto, type Rendered } from '@test/render';
import { BRIEF_COMMIT_DELAY_MS, StrategyBriefEditor } from './StrategyBriefEditor';

let view: Rendered | undefined;
const probe: { prompts: Record<string, string>; set: (next: Record<string, string>) => void } = {
  prompts: {},
  set: () => undefined,
};
const commits: Record<string, string>[] = [];

function Harness({ keys }: { keys: string[] }) {
  const [prompts, setPrompts] = useState<Record<string, string>>({ premium: 'P0', ctr: 'C0' });
  useEffect(() => {
    probe.prompts = prompts;
    probe.set = setPrompts;
  }, [prompts]);
  return (
    <StrategyBriefEditor
      keys={keys}
      prompts={prompts}
      onChange={(next) => {
        commits.push(next);
        setPrompts(next);
      }}
      regenerateBrief={(key) => 'fresh ' + key}
    />
  );
}

const area = () => view!.container.querySelector<HTMLTextAreaElement>('[data-testid="brief-text"]')!;
const wait = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
  commits.length = 0;
});
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  vi.useRealTimers();
});

describe('StrategyBriefEditor', () => {
  it('commits 500 ms after the last change, and keeps typing through its own commit', async () => {
    view = await render(<Harness keys={['premium', 'ctr']} />);
    expect(area().value).toBe('P0');
    await typeInto(area(), 'P1');
    await wait(BRIEF_COMMIT_DELAY_MS - 1);
    expect(commits).toHaveLength(0);
    await typeInto(area(), 'P12');
    await wait(BRIEF_COMMIT_DELAY_MS - 1);
    expect(commits).toHaveLength(0);
    await wait(1);
    expect(probe.prompts.premium).toBe('P12');
    await typeInto(area(), 'P123');
    await wait(10);
    expect(area().value).toBe('P123');
  });

  it('an empty text is not committed by the timer but is on leaving the area', async () => {
    view = await render(<Harness keys={['premium']} />);
    await typeInto(area(), '');
    await wait(BRIEF_COMMIT_DELAY_MS);
    expect(probe.prompts.premium).toBe('P0');
    await act(async () => area().dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
    expect(probe.prompts.premium).toBe('');
  });

  it('a brief changed elsewhere replaces the text; a deselected direction gives way to the first selected', async () => {
    view = await render(<Harness keys={['premium', 'ctr']} />);
    await act(async () => probe.set({ ...probe.prompts, premium: 'from analysis' }));
    expect(area().value).toBe('from analysis');
    await typeInto(area(), 'edited');
    await act(async () => view!.rerender(<Harness keys={['ctr']} />));
    expect(area().value).toBe('C0');
    expect(view.container.textContent).toContain('刷新推荐');
  });

  it('shows the empty state without a direction; "刷新推荐" stores a fresh brief', async () => {
    view = await render(<Harness keys={[]} />);
    expect(view.container.textContent).toContain('先选择策略方向');
    await view.rerender(<Harness keys={['ctr']} />);
    const refresh = [...view.container.querySelectorAll('button')].find((b) =>
      b.textContent?.includes('刷新推荐'),
    )!;
    await act(async () => refresh.click());
    expect(probe.prompts.ctr).toBe('fresh ctr');
    expect(area().value).toBe('fresh ctr');
  });
});
