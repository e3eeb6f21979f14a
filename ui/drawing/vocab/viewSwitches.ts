// Layout types of the drawing workbenches and their view and composition switches: which switches each
// type shows and which it turns on when it is chosen.

export interface ViewSwitch {
  label: string;
  group: ViewSwitchGroup;
}

export type ViewSwitchGroup = '主视图' | '细节' | '信息' | '空间布局';

export const VIEW_SWITCH_GROUPS: readonly ViewSwitchGroup[] = ['主视图', '细节', '信息', '空间布局'];

export const VIEW_SWITCHES: Readonly<Record<string, ViewSwitch>> = Object.freeze({
  main_view: { label: '主视图', group: '主视图' },
  front_view: { label: '正视', group: '主视图' },
  side_view: { label: '侧视', group: '主视图' },
  back_view: { label: '后视', group: '主视图' },
  top_view: { label: '顶视', group: '主视图' },
  bottom_view: { label: '底视', group: '主视图' },
  perspective_view: { label: '多视角/透视', group: '主视图' },
  close_up: { label: '局部特写', group: '细节' },
  exploded_view: { label: '爆炸图', group: '细节' },
  disassembly_view: { label: '拆解图', group: '细节' },
  joint_detail: { label: '关节特写', group: '细节' },
  sign_detail: { label: '标志特写', group: '细节' },
  annotation_zone: { label: '标注区', group: '信息' },
  material_ref: { label: '材质参考', group: '信息' },
  structure_diagram: { label: '结构示意', group: '信息' },
  dimension_ref: { label: '尺寸参考', group: '信息' },
  board_layout: { label: '板式排版', group: '信息' },
  layering_fmb: { label: '前景中景远景', group: '空间布局' },
  spatial_structure: { label: '空间结构', group: '空间布局' },
  functional_zoning: { label: '功能分区', group: '空间布局' },
  movement_lines: { label: '动线关系', group: '空间布局' },
  entry_exit: { label: '入口出口', group: '空间布局' },
  scale_reference: { label: '尺度参照', group: '空间布局' },
  focal_composition: { label: '构图信息优先', group: '空间布局' },
  cinematic_atmosphere: { label: '电影氛围', group: '空间布局' },
  concept_art_style: { label: '概念设定质感', group: '空间布局' },
});

export const VIEW_SWITCH_KEYS: readonly string[] = Object.keys(VIEW_SWITCHES);

export const GENERAL_LAYOUT = '通用绘图';

export const LAYOUT_TYPES: readonly string[] = [
  '角色设定图',
  '场景设定图',
  '道具设定图',
  '机械 / 机甲设定图',
  GENERAL_LAYOUT,
];

export const DEFAULT_LAYOUT_TYPE = GENERAL_LAYOUT;

export interface LayoutSwitchSet {
  visible: readonly string[];
  defaults: readonly string[];
}

const MAIN_VIEWS = VIEW_SWITCH_KEYS.filter((k) => VIEW_SWITCHES[k].group === '主视图');
const SPATIAL = VIEW_SWITCH_KEYS.filter((k) => VIEW_SWITCHES[k].group === '空间布局');
const FOUR_VIEWS = ['main_view', 'front_view', 'side_view', 'back_view'];

export const LAYOUT_SWITCH_SETS: Readonly<Record<string, LayoutSwitchSet>> = Object.freeze({
  角色设定图: {
    visible: [
      ...FOUR_VIEWS,
      'top_view',
      'perspective_view',
      'close_up',
      'annotation_zone',
      'layering_fmb',
      'focal_composition',
      'cinematic_atmosphere',
      'concept_art_style',
    ],
    defaults: [...FOUR_VIEWS, 'close_up', 'annotation_zone'],
  },
  场景设定图: {
    visible: ['main_view', 'perspective_view', ...SPATIAL],
    defaults: ['main_view', 'perspective_view', ...SPATIAL],
  },
  道具设定图: {
    visible: [
      ...FOUR_VIEWS,
      'top_view',
      'bottom_view',
      'perspective_view',
      'close_up',
      'exploded_view',
      'disassembly_view',
      'material_ref',
      'structure_diagram',
      'scale_reference',
    ],
    defaults: [...FOUR_VIEWS, 'exploded_view', 'disassembly_view'],
  },
  '机械 / 机甲设定图': {
    visible: [
      ...MAIN_VIEWS,
      'close_up',
      'exploded_view',
      'disassembly_view',
      'joint_detail',
      'sign_detail',
      'annotation_zone',
      'material_ref',
      'structure_diagram',
      'dimension_ref',
    ],
    defaults: [...FOUR_VIEWS, 'exploded_view', 'joint_detail', 'annotation_zone'],
  },
  [GENERAL_LAYOUT]: { visible: VIEW_SWITCH_KEYS, defaults: [] },
});

/** The switch set of a layout type (an unknown type shows everything, like 通用绘图). */
export function layoutSwitchSet(layoutType: string): LayoutSwitchSet {
  return LAYOUT_SWITCH_SETS[layoutType] ?? LAYOUT_SWITCH_SETS[GENERAL_LAYOUT];
}

/** The switches a layout type turns on when chosen: its defaults, restricted to its visible ones. */
export function switchesOnChoosing(layoutType: string): string[] {
  const set = layoutSwitchSet(layoutType);
  return set.defaults.filter((k) => set.visible.includes(k));
}

/** The switches toggled by a click on one of them. */
export function toggleSwitch(active: readonly string[], key: string): string[] {
  return active.includes(key) ? active.filter((k) => k !== key) : [...active, key];
}

/** The labels of the active switches, in the table's order. */
export function activeSwitchLabels(active: readonly string[]): string[] {
  return VIEW_SWITCH_KEYS.filter((k) => active.includes(k)).map((k) => VIEW_SWITCHES[k].label);
}
