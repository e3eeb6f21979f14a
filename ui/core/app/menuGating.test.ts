import { describe, expect, it } from 'vitest';
import {
  PRODUCTION_GROUPS,
  buildMenuNodes,
  entryPendingTag,
  gatedProductionGroups,
  isEntryOpen,
  menuClickDecision,
  parseSidebarStatus,
  type SidebarStatus,
} from './menuGating';

const ALL_PRODUCTION = PRODUCTION_GROUPS.flatMap((g) => g.entries.map((e) => e.label.trim()));
const visible = (status: SidebarStatus, isAdmin: boolean) =>
  gatedProductionGroups(status, isAdmin).flatMap((g) => g.entries.map((e) => e.label.trim()));

describe('menu gating by function-entry state', () => {
  it.each<[string, SidebarStatus, string[]]>([
    ['no reply yet (or a failed request)', {}, []],
    [
      'main_image open, main_poster closed',
      { main_image: true, main_poster: false },
      ['主图海报', '超能主图'],
    ],
    ['main_poster open alone', { main_poster: true }, ['主图海报']],
    [
      "the registry's keys for video and expand",
      { image_to_video: true, expand: true },
      ['商品视频', '智能拓图'],
    ],
    ["the menu's own keys for video and expand", { video: true, outpaint: true }, ['商品视频', '智能拓图']],
    ['either key of a pair is enough', { video: false, image_to_video: true }, ['商品视频']],
    ['a registry key does not open another entry', { all_power_drawing: true, drawing_engine: true }, []],
    ['a key switched off', { inpaint: false, white_background: true }, ['白底图']],
  ])('user, %s', (_case, status, want) => {
    expect(visible(status, false)).toEqual(want);
  });

  it('shows every entry to an administrator and tags the closed ones, without the main_image rule', () => {
    const groups = gatedProductionGroups({ main_image: true, main_poster: false }, true);
    const labels = groups.flatMap((g) => g.entries.map((e) => e.label));
    expect(labels).toHaveLength(ALL_PRODUCTION.length);
    expect(labels).toContain('  主图海报  🔵待开放');
    expect(labels).toContain('  超能主图');
    expect(entryPendingTag('/ecommerce/main-poster', { main_image: true }, true)).toBe('待开放');
    expect(entryPendingTag('/ecommerce/main-poster', { main_image: true }, false)).toBeUndefined();
    expect(entryPendingTag('/home', {}, true)).toBeUndefined();
    expect(entryPendingTag('/ecommerce/expand', { expand: true }, true)).toBeUndefined();
    expect(entryPendingTag('/ecommerce/expand', { outpaint: false }, true)).toBe('待开放');
  });

  it('keeps the three group headers when no entry is left', () => {
    expect(gatedProductionGroups({}, false).map((g) => [g.label, g.entries.length])).toEqual([
      ['🖼️ 图片创作', 0],
      ['🎬 视频制作', 0],
      ['🛠️ 图片处理', 0],
    ]);
  });

  it('leaves routes without an entry key open', () => {
    expect(isEntryOpen('/all-power-drawing', {}, false)).toBe(true);
  });

  it('reads the status reply leniently', () => {
    expect(
      parseSidebarStatus({ success: true, items: { main_image: { is_open_to_users: true }, video: {} } }),
    ).toEqual({ main_image: true, video: false });
    expect(parseSidebarStatus({ success: false, items: { main_image: { is_open_to_users: true } } })).toEqual(
      {},
    );
    expect(parseSidebarStatus(null)).toEqual({});
  });
});

describe('the menu without a ready shop', () => {
  it('disables the entries and submenus that need a shop and labels the submenus', () => {
    const nodes = buildMenuNodes(false, true, {});
    const top = nodes.map((n) => [n.key, n.label, n.disabled === true]);
    expect(top).toEqual([
      ['/home', '首页', true],
      ['/projects', '店铺列表', false],
      ['/all-power-drawing', '全能绘图', true],
      ['ecommerce-quick', '电商快捷（请先选择店铺）', true],
      ['assets-manage', '成果管理（请先选择店铺）', true],
      ['system', '系统管理（请先选择店铺）', true],
      ['dev-tools', '开发工具（请先选择店铺）', true],
    ]);
    const dev = nodes.find((n) => n.key === 'dev-tools')!.children!;
    expect(dev.filter((c) => !c.disabled).map((c) => c.label)).toEqual(['翎币流水', '系统状态']);
  });

  it("shows the administrators' submenu to administrators only", () => {
    expect(buildMenuNodes(true, false, {}).some((n) => n.key === 'dev-tools')).toBe(false);
    // The collapsed panel shows only the top entries' icons: every top entry has one of its own.
    const icons = buildMenuNodes(true, true, {}).map((n) => n.icon);
    expect(icons.every(Boolean)).toBe(true);
    expect(new Set(icons).size).toBe(icons.length);
    expect(buildMenuNodes(true, true, {}).find((n) => n.key === 'ecommerce-quick')?.label).toBe('电商快捷');
  });

  it.each([
    ['/home', false, false, 'login'],
    ['/projects', false, false, 'login'],
    ['/home', true, false, 'needShop'],
    ['/projects', true, false, 'navigate'],
    ['/home', true, true, 'navigate'],
    ['assets-manage', true, true, 'none'],
  ])('a click on %s (token %s, shop %s) gives %s', (key, token, shop, kind) => {
    expect(menuClickDecision(key, token, shop).kind).toBe(kind);
  });
});
