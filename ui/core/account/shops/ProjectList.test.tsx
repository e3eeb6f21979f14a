// The shop list inside the desktop host (a fake host over a real temporary folder): "加载店铺" checks the
// folder and says plainly that a new shop folder will be made where there is none, and removing the
// current shop leaves no current shop, which loading its folder again restores.
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { App as AntApp, ConfigProvider } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useStore } from '@core/session/store';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import { click, render, settle, typeInto, type Rendered } from '@test/render';
import ProjectList from './ProjectList';
import { localProjects } from './localProjects';

let host: FakeHost;
let view: Rendered | null = null;

beforeEach(() => {
  localStorage.clear();
  host = installFakeHost();
  host.answer = (cmd, a) =>
    cmd === 'is_valid_project_root' ? existsSync(join(a.path, 'userData', 'projectMeta.json')) : undefined;
});
afterEach(async () => {
  await view?.unmount();
  view = null;
  host.dispose();
  useStore.getState().setCurrentProject(null);
  document.body.innerHTML = '';
});

const until = async (check: () => boolean, what: string) => {
  const deadline = Date.now() + 90000;
  while (!check() && Date.now() < deadline) await settle(20);
  if (!check()) throw new Error('timed out waiting for ' + what);
};
const flat = (s: string | null | undefined) => (s ?? '').replace(/\s/g, '');
const button = (label: string, root: ParentNode = document) =>
  [...root.querySelectorAll('button')].find((b) => flat(b.textContent) === label) as HTMLButtonElement;
const text = () => document.body.textContent ?? '';

async function mount() {
  view = await render(
    <ConfigProvider>
      <AntApp>
        <MemoryRouter>
          <ProjectList />
        </MemoryRouter>
      </AntApp>
    </ConfigProvider>,
  );
}

async function load(path: string) {
  await click(button('加载店铺'));
  await until(() => !!document.querySelector('.ant-modal input'), 'the dialog');
  const dialog = [...document.querySelectorAll('.ant-modal')].find((m) =>
    m.textContent!.includes('加载现存店铺'),
  )!;
  await typeInto(dialog.querySelector('input'), path);
  await click(button('加载', dialog));
}

describe('loading a shop folder', { timeout: 240000 }, () => {
  it('asks before adding a path that is no shop folder, and adds a shop folder at once', async () => {
    await mount();
    const stray = join(host.dir, 'nowhere');
    await load(stray);
    await until(() => text().includes('这不是已有的店铺文件夹'), 'the question');
    expect(text()).toContain('进入该店铺时会在这个位置新建店铺文件夹');
    expect(host.calls.some((c) => c.cmd === 'is_valid_project_root' && c.args.path === stray)).toBe(true);
    await click(button('取消', document.querySelector('.ant-modal-confirm')!));
    await settle(50);
    expect(await localProjects.list()).toEqual([]);
    expect(text()).not.toContain('店铺加载成功！');

    const shop = join(host.dir, '旗舰店');
    mkdirSync(join(shop, 'userData'), { recursive: true });
    writeFileSync(join(shop, 'userData', 'projectMeta.json'), '{}');
    await load(shop);
    await until(() => localStorage.getItem('amq_projects')?.includes('旗舰店') === true, 'the entry');
    expect((await localProjects.list()).map((p) => p.rootPath)).toEqual([shop]);
    expect(existsSync(stray)).toBe(false);
  });

  it('adds a stray path only once the seller says so', async () => {
    await mount();
    const stray = join(host.dir, 'typo');
    await load(stray);
    await until(() => !!document.querySelector('.ant-modal-confirm'), 'the question');
    await click(button('仍然加入', document.querySelector('.ant-modal-confirm')!));
    await until(() => localStorage.getItem('amq_projects')?.includes('typo') === true, 'the entry');
    expect((await localProjects.list()).map((p) => p.rootPath)).toEqual([stray]);
  });
});

describe('removing the current shop', { timeout: 240000 }, () => {
  it('leaves no current shop, and loading its folder again makes it current under its new id', async () => {
    const shop = join(host.dir, '店');
    mkdirSync(join(shop, 'userData'), { recursive: true });
    writeFileSync(join(shop, 'userData', 'projectMeta.json'), '{}');
    const entry = await localProjects.addByPath(shop);
    useStore.getState().setCurrentProject({ id: entry.id, name: entry.name, rootPath: shop });
    await mount();
    await until(() => !!button('进入店铺'), 'the card');
    await click(document.querySelector('.ant-card .ant-btn-dangerous'));
    await until(() => !!document.querySelector('.ant-modal-confirm'), 'the confirmation');
    await click(document.querySelector('.ant-modal-confirm .ant-btn-primary'));
    await until(() => text().includes('已移除'), 'the removal');
    expect(useStore.getState().currentProject).toBeNull();

    // Current again (as a page left open in another window may have it), then loaded back.
    useStore.getState().setCurrentProject({ id: entry.id, name: entry.name, rootPath: shop });
    await load(shop);
    await until(() => useStore.getState().currentProject?.id !== entry.id, 'the current shop');
    const [again] = await localProjects.list();
    expect(again.id).not.toBe(entry.id);
    expect(useStore.getState().currentProject).toMatchObject({ id: again.id, rootPath: shop });
  });
});

describe('editing an entry', { timeout: 240000 }, () => {
  it("opens with the entry's fields each time, and saves what was changed", async () => {
    const a = await localProjects.addByPath(join(host.dir, '甲店'));
    const b = await localProjects.addByPath(join(host.dir, '乙店'));
    await mount();
    await until(() => document.querySelectorAll('[data-testid="shop-card"]').length === 2, 'the cards');
    const dialog = () =>
      [...document.querySelectorAll('.ant-modal')].find((m) => m.textContent!.includes('编辑店铺'))!;
    // The name is the dialog's first input, the shop's folder its last.
    const inputs = () => [...(dialog()?.querySelectorAll<HTMLInputElement>('input') ?? [])];
    const nameField = () => inputs()[0];
    const edit = async (i: number) => {
      await click(document.querySelectorAll('[aria-label="编辑"]')[i]);
      await until(() => !!nameField()?.value, 'the edit dialog');
    };

    await edit(0);
    expect(nameField().value).toBe(a.name);
    expect(inputs().at(-1)!.value).toBe(a.rootPath);
    await click(button('取消', dialog()));
    await edit(1);
    expect(nameField().value).toBe(b.name);
    await typeInto(nameField(), '乙店二号');
    await click(button('保存', dialog()));
    await until(() => text().includes('店铺信息已更新'), 'the save');
    expect((await localProjects.list()).map((p) => p.name)).toEqual([a.name, '乙店二号']);
  });
});
