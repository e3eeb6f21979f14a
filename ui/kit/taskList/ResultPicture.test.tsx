import { describe, expect, it } from 'vitest';
import { render } from '@test/render';
import { ResultPicture } from './ResultPicture';

describe('ResultPicture while its task waits', () => {
  it.each([
    ['queued', true, '排队中'],
    ['running', true, '生成中'],
    ['queued', false, '排队中'],
    ['running', false, '生成中'],
  ])('a %s task (word as tip: %s) shows "%s" once', async (status, tip, word) => {
    const { container, unmount } = await render(
      <ResultPicture status={status} url="" ratio="1 / 1" failure="" tip={tip} />,
    );
    expect(container.textContent?.split(word).length).toBe(2);
    await unmount();
  });
});
