// The function-entry page against the stand-in, signed in as the administrator: a switch sends only its
// own field and the sidebar status follows; the add dialog starts on the first feature without an entry,
// fills a chosen feature's defaults by its route and creates it.
import { describe, expect, it } from 'vitest';
import { chooseOption, click } from '@test/render';
import FunctionEntryManager from './FunctionEntryManager';
import { adminPage } from '@test/adminPage';
import { button, until } from '@test/finders';

const page = adminPage();

const field = (root: ParentNode, id: string) => root.querySelector(`[id="${id}"]`) as HTMLInputElement | null;

async function mount() {
  await page.mount(<FunctionEntryManager />);
  await until(() => !!document.querySelector('[data-testid="entry-open-white_background"]'), 'the list');
}

describe('function-entry page', { timeout: 120000 }, () => {
  it('a switch sends only its field, and the sidebar status closes the entry', async () => {
    await mount();
    expect(document.body.textContent).toContain('白底图生成');
    page.service.state.requests.length = 0;
    await click(document.querySelector('[data-testid="entry-open-white_background"]'));
    await until(() => page.toasted('已关闭用户访问'), 'the message');
    const puts = page.service.state.requests.filter((r: any) => r.method === 'PUT');
    expect(puts.map((r: any) => r.body)).toEqual([{ is_open_to_users: false }]);
    const status = await fetch(page.service.url + '/api/v1/function-entries/sidebar/status', {
      headers: { Authorization: 'Bearer ' + page.adminToken },
    }).then((r) => r.json());
    expect(status.items.white_background.is_open_to_users).toBe(false);
    await until(
      () =>
        document
          .querySelector('[data-testid="entry-open-white_background"]')
          ?.getAttribute('aria-checked') === 'false',
      'the reloaded switch',
    );
  });

  it('the add dialog starts on the first free feature and creates a chosen one with its defaults', async () => {
    await mount();
    await click(button('添加功能入口'));
    await until(() => !!document.querySelector('[data-testid="function-entry-form"]'), 'the dialog');
    const form = document.querySelector('[data-testid="function-entry-form"]')!;
    // The first registry feature without an entry, with the defaults of a route outside the two rooms.
    expect(field(form, 'entry_key')!.value).toBe('drawing_engine');
    expect(field(form, 'capability')!.value).toBe('ecommerce_main');
    await chooseOption(
      form.querySelector('[data-testid="feature-choice"]')!.closest('.ant-select'),
      'MASS-半成品（mass）',
    );
    expect(field(form, 'entry_key')!.value).toBe('mass');
    expect(field(form, 'entry_name')!.value).toBe('MASS-半成品');
    page.service.state.requests.length = 0;
    await click(form.closest('.ant-modal')!.querySelector('.ant-modal-footer .ant-btn-primary'));
    await until(() => page.toasted('创建成功'), 'the creation');
    const [post] = page.service.state.requests.filter((r: any) => r.method === 'POST');
    expect(post.body).toEqual({
      entry_key: 'mass',
      entry_name: 'MASS-半成品',
      entry_location: 'media',
      is_open_to_users: false,
      model_type: 'video',
      capability: 'text2video',
      allow_user_select: true,
      is_active: true,
    });
    await until(() => !!document.querySelector('[data-testid="entry-open-mass"]'), 'the new row');
  });
});
