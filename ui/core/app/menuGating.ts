// Which production entries of the side menu a user sees: the service's function-entry switches
// (GET /function-entries/sidebar/status) gate them for users; administrators see all, with a pending tag.

/** Function-entry key to "open to users". Missing keys count as closed. */
export type SidebarStatus = Record<string, boolean>;

/**
 * The gated routes and the entry key the menu looks up for each. Two keys differ from the feature
 * registry's and the function-entry administration's: "video" (there "image_to_video") and "outpaint"
 * (there "expand"); the menu keeps its own keys.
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
}

export function isEntryOpen(
  route: string,
  status: SidebarStatus,
  isAdmin: boolean,
  entryKeys: Readonly<Record<string, string>> = ROUTE_ENTRY_KEYS,
): boolean {
  const key = entryKeys[route];
  if (!key) return true;
  if (isAdmin) return true;
  if (status[key] === true) return true;
  return key === 'main_poster' && status.main_image === true;
}

/** The administrator's tag for an entry that users cannot open yet (no main_image rule here). */
export function entryPendingTag(
  route: string,
  status: SidebarStatus,
  isAdmin: boolean,
  entryKeys: Readonly<Record<string, string>> = ROUTE_ENTRY_KEYS,
): string | undefined {
  if (!isAdmin) return undefined;
  const key = entryKeys[route];
  if (!key || status[key] === true) return undefined;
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
      .filter((e) => isEntryOpen(e.route, status, isAdmin, tables.entryKeys))
      .map((e) => {
        const tag = entryPendingTag(e.route, status, isAdmin, tables.entryKeys);
        return tag ? { route: e.route, label: taggedLabel(e.label, tag) } : e;
      }),
  }));
}

export interface MenuNode {
  key: string;
  label: string;
  type?: 'group';
  disabled?: boolean;
  children?: MenuNode[];
}

export const MENU_TABLES: MenuTables = { groups: PRODUCTION_GROUPS, entryKeys: ROUTE_ENTRY_KEYS };

/** The whole side menu, top to bottom. `ready`: a token and a current shop are present. */
export function buildMenuNodes(
  ready: boolean,
  isAdmin: boolean,
  status: SidebarStatus,
  tables: MenuTables = MENU_TABLES,
): MenuNode[] {
  const notReady = !ready;
  const suffix = (label: string) => (ready ? label : `${label}（请先选择店铺）`);
  const nodes: MenuNode[] = [
    { key: '/home', label: '首页', disabled: notReady },
    { key: '/projects', label: '店铺列表' },
    { key: '/all-power-drawing', label: '全能绘图', disabled: notReady },
    ready
      ? {
          key: 'ecommerce-quick',
          label: '电商快捷',
          children: gatedProductionGroups(status, isAdmin, tables).map((g) => ({
            key: g.key,
            label: g.label,
            type: 'group' as const,
            children: g.entries.map((e) => ({ key: e.route, label: e.label })),
          })),
        }
      : { key: 'ecommerce-quick', label: '电商快捷（请先选择店铺）', disabled: true },
    {
      key: 'assets-manage',
      label: suffix('成果管理'),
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
