// Which production entries of the side menu a user sees: the service's function-entry switches
// (GET /function-entries/sidebar/status) gate them for users; administrators see all, with a pending tag.

/** Function-entry key to "open to users". Missing keys count as closed. */
export type SidebarStatus = Record<string, boolean>;

import { FEATURE_REGISTRY } from '@core/shop/featureRegistry';

/**
 * The gated routes and the entry key the menu looks up for each. Two keys differ from the feature
 * registry's and the function-entry administration's: "video" (there "image_to_video") and "outpaint"
 * (there "expand"). A gated entry is open when the status carries either key (`REGISTRY_ENTRY_KEYS`), so
 * a service that names its switches either way opens them.
 */
export const ROUTE_ENTRY_KEYS: Readonly<Record<string, string>> = Object.freeze({
  '/ecommerce/model-tryon': 'model_tryon',
  '/ecommerce/main-image': 'main_image',
  '/ecommerce/main-poster': 'main_poster',
  '/ecommerce/change-bg': 'product_fusion',
  '/ecommerce/model-library': 'model_library',
  '/ecommerce/detail-page': 'detail_page',
  '/ecommerce/detail-inspiration': 'detail_inspiration',
  '/ecommerce/detail-replica': 'detail_replica',
  '/ecommerce/detail-replace': 'detail_replace',
  '/ecommerce/feature-image': 'feature_image',
  '/analysis/image': 'image_analysis',
  '/media/image-to-video': 'video',
  '/ecommerce/expand': 'outpaint',
  '/ecommerce/inpaint': 'inpaint',
  '/ecommerce/white-background': 'white_background',
});

/** The feature registry's entry key of each route, where the administration names the switch by it. */
export const REGISTRY_ENTRY_KEYS: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(FEATURE_REGISTRY.map((f) => [f.route, f.entryKey])),
);

export const PENDING_TAG = '待开放';

/** The status map from the service's reply; anything unexpected gives an empty map. */
export function parseSidebarStatus(reply: unknown): SidebarStatus {
  const r = reply as { success?: unknown; items?: unknown } | null | undefined;
  if (!r || r.success !== true || !r.items || typeof r.items !== 'object') return {};
  const out: SidebarStatus = {};
  for (const [key, value] of Object.entries(r.items as Record<string, unknown>)) {
    out[key] = (value as { is_open_to_users?: unknown } | null)?.is_open_to_users === true;
  }
  return out;
}

/** The menu's production groups and gate keys: the table below, plus the entries of the features' manifests. */
export interface MenuTables {
  groups: readonly ProductionGroup[];
  entryKeys: Readonly<Record<string, string>>;
  /** The second name of a gated entry's switch (the feature registry's), looked up beside the gate key. */
  registryKeys?: Readonly<Record<string, string>>;
}

/** Whether the status switches a gated route on under its gate key or its registry key. */
function switchedOn(
  route: string,
  key: string,
  status: SidebarStatus,
  registryKeys: Readonly<Record<string, string>>,
): boolean {
  const other = registryKeys[route];
  return status[key] === true || (other !== undefined && status[other] === true);
}

export function isEntryOpen(
  route: string,
  status: SidebarStatus,
  isAdmin: boolean,
  entryKeys: Readonly<Record<string, string>> = ROUTE_ENTRY_KEYS,
  registryKeys: Readonly<Record<string, string>> = REGISTRY_ENTRY_KEYS,
): boolean {
  const key = entryKeys[route];
  if (!key) return true;
  if (isAdmin) return true;
  if (switchedOn(route, key, status, registryKeys)) return true;
  return key === 'main_poster' && status.main_image === true;
}

/** The administrator's tag for an entry that users cannot open yet (no main_image rule here). */
export function entryPendingTag(
  route: string,
  status: SidebarStatus,
  isAdmin: boolean,
  entryKeys: Readonly<Record<string, string>> = ROUTE_ENTRY_KEYS,
  registryKeys: Readonly<Record<string, string>> = REGISTRY_ENTRY_KEYS,
): string | undefined {
  if (!isAdmin) return undefined;
  const key = entryKeys[route];
  if (!key || switchedOn(route, key, status, registryKeys)) return undefined;
  return PENDING_TAG;
}

/** A production entry's label with the pending mark: two blanks, the label, two blanks, "🔵" and the tag. */
export function taggedLabel(label: string, tag: string): string {
  return `  ${label.trimStart()}  🔵${tag}`;
}

export interface ProductionEntry {
  route: string;
  label: string;
}

export interface ProductionGroup {
  key: string;
  label: string;
  entries: ProductionEntry[];
}

export const PRODUCTION_GROUPS: readonly ProductionGroup[] = [
  {
    key: 'content-group',
    label: '🖼️ 图片创作',
    entries: [
      { route: '/ecommerce/main-poster', label: '  主图海报' },
      { route: '/ecommerce/detail-inspiration', label: '  详情页-灵感' },
      { route: '/ecommerce/detail-replica', label: '  详情页-复刻' },
      { route: '/ecommerce/detail-replace', label: '  详情页-替换' },
      { route: '/ecommerce/feature-image', label: '  买家秀' },
      { route: '/ecommerce/model-library', label: '  模特系统' },
      { route: '/ecommerce/model-tryon', label: '  模特与展示' },
      { route: '/ecommerce/change-bg', label: '  智能融图' },
      { route: '/analysis/image', label: '  图片分析' },
      { route: '/ecommerce/main-image', label: '  超能主图' },
      { route: '/ecommerce/detail-page', label: '  超能详情' },
    ],
  },
  {
    key: 'video-group',
    label: '🎬 视频制作',
    entries: [{ route: '/media/image-to-video', label: '  商品视频' }],
  },
  {
    key: 'image-processing-group',
    label: '🛠️ 图片处理',
    entries: [
      { route: '/ecommerce/expand', label: '  智能拓图' },
      { route: '/ecommerce/inpaint', label: '  局部修复' },
      { route: '/ecommerce/white-background', label: '  白底图' },
    ],
  },
];

/** The production groups as the menu shows them: closed entries left out for users, tagged for admins. */
export function gatedProductionGroups(
  status: SidebarStatus,
  isAdmin: boolean,
  tables: MenuTables = MENU_TABLES,
): ProductionGroup[] {
  return tables.groups.map((g) => ({
    key: g.key,
    label: g.label,
    entries: g.entries
      .filter((e) => isEntryOpen(e.route, status, isAdmin, tables.entryKeys, tables.registryKeys))
      .map((e) => {
        const tag = entryPendingTag(e.route, status, isAdmin, tables.entryKeys, tables.registryKeys);
        return tag ? { route: e.route, label: taggedLabel(e.label, tag) } : e;
      }),
  }));
}

/** The icons of the top entries (the layout draws them; the collapsed panel shows only these). */
export type MenuIcon = 'home' | 'shops' | 'drawing' | 'ecommerce' | 'assets' | 'system' | 'devTools';

export interface MenuNode {
  key: string;
  label: string;
  type?: 'group';
  icon?: MenuIcon;
  disabled?: boolean;
  children?: MenuNode[];
}

/** The note that a label carries while no shop is chosen. */
export const NEEDS_SHOP_NOTE = '（请先选择店铺）';

export const MENU_TABLES: MenuTables = {
  groups: PRODUCTION_GROUPS,
  entryKeys: ROUTE_ENTRY_KEYS,
  registryKeys: REGISTRY_ENTRY_KEYS,
};

/** The whole side menu, top to bottom. `ready`: a token and a current shop are present. */
export function buildMenuNodes(
  ready: boolean,
  isAdmin: boolean,
  status: SidebarStatus,
  tables: MenuTables = MENU_TABLES,
): MenuNode[] {
  const notReady = !ready;
  const suffix = (label: string) => (ready ? label : label + NEEDS_SHOP_NOTE);
  const nodes: MenuNode[] = [
    { key: '/home', label: '首页', icon: 'home', disabled: notReady },
    { key: '/projects', label: '店铺列表', icon: 'shops' },
    { key: '/all-power-drawing', label: '全能绘图', icon: 'drawing', disabled: notReady },
    ready
      ? {
          key: 'ecommerce-quick',
          label: '电商快捷',
          icon: 'ecommerce',
          children: gatedProductionGroups(status, isAdmin, tables).map((g) => ({
            key: g.key,
            label: g.label,
            type: 'group' as const,
            children: g.entries.map((e) => ({ key: e.route, label: e.label })),
          })),
        }
      : { key: 'ecommerce-quick', label: '电商快捷' + NEEDS_SHOP_NOTE, icon: 'ecommerce', disabled: true },
    {
      key: 'assets-manage',
      label: suffix('成果管理'),
      icon: 'assets',
      disabled: notReady,
      children: [
        { key: '/materials', label: '素材库' },
        { key: '/library', label: '作品库' },
        { key: '/gallery', label: '功能库' },
      ],
    },
    {
      key: 'system',
      label: suffix('系统管理'),
      icon: 'system',
      disabled: notReady,
      children: [
        { key: '/usage-stats', label: '消费与套餐', disabled: notReady },
        { key: '/client-update', label: '客户端更新', disabled: notReady },
      ],
    },
  ];
  if (isAdmin) {
    const devEntries: Array<[string, string, boolean]> = [
      ['/tasks', '任务管理', true],
      ['/drawing-engine', '绘图引擎', true],
      ['/points-history', '翎币流水', false],
      ['/admin/api-keys', 'API-Key管理', true],
      ['/model-config', '模型配置', true],
      ['/admin/task-types', '任务系数', true],
      ['/admin/billing-rules', '计费规则', true],
      ['/admin/points', '账户充值', true],
      ['/admin/function-entries', '功能开关', true],
      ['/admin/standard-templates', '提示词模版', true],
      ['/admin/announcements', '公告管理', true],
      ['/admin/subscription-plans', '套餐管理', true],
      ['/admin/publish-update', '更新软件版本', true],
      ['/admin/system-status', '系统状态', false],
    ];
    nodes.push({
      key: 'dev-tools',
      label: suffix('开发工具'),
      icon: 'devTools',
      disabled: notReady,
      children: devEntries.map(([key, label, needsReady]) => ({
        key,
        label,
        disabled: needsReady && notReady,
      })),
    });
  }
  return nodes;
}

export type MenuClickDecision =
  { kind: 'navigate'; to: string } | { kind: 'login' } | { kind: 'needShop' } | { kind: 'none' };

/** What a click on a menu entry does. */
export function menuClickDecision(key: string, hasToken: boolean, hasShop: boolean): MenuClickDecision {
  if (!key.startsWith('/')) return { kind: 'none' };
  if (!hasToken) return { kind: 'login' };
  if (!hasShop && key !== '/projects') return { kind: 'needShop' };
  return { kind: 'navigate', to: key };
}
