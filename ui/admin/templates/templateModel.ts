// The template pages' rules: the template editor's "高级配置" boxes as indented JSON and read back, the
// template body, a failure's text, and the preset editor's starting values.

type Rec = Record<string, any>;

export const SCOPE_LABELS: Readonly<Record<string, string>> = {
  drawing: '绘图',
  image_edit: '图片编辑',
  language: '语言优化',
  all: '全部',
};
export const ENTRY_LABELS: Readonly<Record<string, string>> = {
  context_menu: '右键菜单',
  workflow: '工作流',
  postprocess: '后期处理',
  drawing_engine: '绘图引擎',
  ecommerce: '电商工具箱',
};

export const ADVANCED_BOXES = [
  { field: 'variableSchema', label: '变量定义（JSON）', empty: [] as unknown, isList: true },
  { field: 'parameterDefaults', label: '默认参数覆盖（JSON）', empty: {} as unknown, isList: false },
] as const;

/** The editor's values of a stored template: the two boxes hold the stored fields as indented JSON. */
export function templateForm(t: Rec | null, functionId: unknown): Rec {
  if (!t)
    return {
      functionId,
      isDefault: false,
      isActive: true,
      sortOrder: 0,
      variableSchemaText: '[]',
      parameterDefaultsText: '{}',
    };
  return {
    ...t,
    variableSchemaText: JSON.stringify(t.variableSchema ?? [], null, 2),
    parameterDefaultsText: JSON.stringify(t.parameterDefaults ?? {}, null, 2),
  };
}

const FIELDS = [
  'functionId',
  'name',
  'templateKey',
  'description',
  'systemPrompt',
  'userPromptTemplate',
  'negativePrompt',
  'sortOrder',
  'isDefault',
  'isActive',
];

/** The body of a template save, or the text naming the box whose JSON does not read (nothing is sent). */
export function templateBody(form: Rec): { body: Rec } | { error: string } {
  const body: Rec = {};
  for (const f of FIELDS) if (form[f] !== undefined) body[f] = form[f];
  for (const box of ADVANCED_BOXES) {
    const text = String(form[box.field + 'Text'] ?? '').trim();
    if (text === '') {
      body[box.field] = box.empty;
      continue;
    }
    let value: unknown;
    try {
      value = JSON.parse(text);
    } catch {
      return { error: `${box.label} 不是有效的 JSON` };
    }
    const ok = box.isList
      ? Array.isArray(value)
      : !!value && typeof value === 'object' && !Array.isArray(value);
    if (!ok) return { error: `${box.label} 应为${box.isList ? '数组' : '对象'}` };
    body[box.field] = value;
  }
  return { body };
}

/** "操作失败: " and the reply's detail (else the error's message). */
export function failureText(e: unknown): string {
  const err = e as { response?: { data?: { detail?: unknown } }; message?: string };
  const detail = err?.response?.data?.detail;
  return (
    '操作失败: ' +
    (typeof detail === 'string' ? detail : detail ? JSON.stringify(detail) : err?.message || '未知错误')
  );
}

/** "保存失败 (<status>): <reply body as JSON>". */
export function saveFailureText(e: unknown): string {
  const r = (e as { response?: { status?: number; data?: unknown } })?.response;
  return `保存失败 (${r?.status ?? '-'}): ${JSON.stringify(r?.data ?? null)}`;
}

/** The preset editor's values of a stored preset, or of a new one. */
export function presetForm(p: Rec | null): Rec {
  if (!p) return { width: 1024, height: 1024, enabled: true };
  return {
    ...p,
    lighting: p.lighting ?? '',
    forbiddenElements: p.forbiddenElements ?? '',
    specs: p.specs ?? '',
    promptTemplate: p.promptTemplate ?? '',
    negativePrompt: p.negativePrompt ?? '',
    width: p.width ?? 1024,
    height: p.height ?? 1024,
    enabled: p.enabled !== false,
  };
}

export const PRESET_FIELDS = [
  'name',
  'copyStructure',
  'layout',
  'colorScheme',
  'lighting',
  'forbiddenElements',
  'specs',
  'promptTemplate',
  'negativePrompt',
  'width',
  'height',
  'enabled',
];

export const presetBody = (form: Rec): Rec =>
  Object.fromEntries(PRESET_FIELDS.filter((f) => form[f] !== undefined).map((f) => [f, form[f]]));
