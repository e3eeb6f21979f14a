// The reading of the try-on analysis: its JSON object (read directly or by the tolerant extraction), the
// editable prompt text made of it, and the scenes it planned as the prompt box holds them.
import { isPlainObject, parseAnalysisJson } from '@kit/json';

function readObject(text: string): Record<string, unknown> | null {
  let t = text.trim().replace(/^```(?:json)?\s*/i, '');
  t = t.replace(/(?:\s*```\s*)+$/, '');
  const a = t.indexOf('{');
  const b = t.lastIndexOf('}');
  if (a >= 0 && b > a) t = t.slice(a, b + 1);
  try {
    const value: unknown = JSON.parse(t);
    if (!isPlainObject(value)) return null;
    return isPlainObject(value.STRUCTURED_DATA) ? value.STRUCTURED_DATA : value;
  } catch {
    return null;
  }
}

/** The analysis JSON object, read directly or by the tolerant extraction; null when neither reads one. */
export function parseTryonAnalysis(text: string | null | undefined): Record<string, unknown> | null {
  if (!text) return null;
  const direct = readObject(text);
  if (direct) return direct;
  const repaired = parseAnalysisJson(text);
  return repaired ? readObject(repaired) : null;
}

const str = (v: unknown): string =>
  typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '';

const SCENE_FIELDS: Array<[string, string]> = [
  ['sceneRole', '职责'],
  ['creativeMechanism', '创意机制'],
  ['scene', '场景'],
  ['action', '动作'],
  ['productVisibility', '商品展示'],
  ['camera', '镜头'],
  ['lighting', '光线'],
  ['distinctFrom', '差异'],
  ['avoid', '避让'],
];

function sceneLines(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  const lines: string[] = [];
  list.forEach((item, i) => {
    const k = i + 1;
    if (typeof item === 'string') {
      const body = item.trim().replace(/^情景\s*\d+\s*[:：]\s*/, '');
      if (body) lines.push('情景' + k + '：' + body);
    } else if (isPlainObject(item)) {
      const parts = SCENE_FIELDS.filter(([key]) => str(item[key])).map(
        ([key, label]) => label + '=' + str(item[key]),
      );
      if (parts.length > 0) lines.push('情景' + k + '：' + parts.join('；'));
    }
  });
  return lines;
}

const PROMPT_FIELDS: Array<[string, string]> = [
  ['productFidelity', '商品保真'],
  ['productValue', '商品价值'],
  ['modelFeatures', '模特特征'],
  ['modelSceneFit', '模特场景适配'],
  ['displayGoal', '展示目标'],
  ['fusionScene', '融合关系'],
  ['creativeCore', '创意母题'],
  ['visualWorld', '视觉世界观'],
  ['scaleAnchor', '比例锚点'],
];

export const INCOMPLETE_ANALYSIS_TEXT = '【图片分析结果不完整，建议重新分析】';

/** The editable prompt text of an analysis, one "【label】value" line per filled field. */
export function analysisToPromptText(text: string, mode: string): string {
  const data = parseTryonAnalysis(text);
  if (!data) return INCOMPLETE_ANALYSIS_TEXT;
  const lines: string[] = [];
  for (const [key, label] of PROMPT_FIELDS) {
    const v = str(data[key]);
    if (v) lines.push('【' + label + '】' + v);
  }
  const scenes = sceneLines(data.sceneStrategies);
  if (scenes.length > 0) lines.push('【创意情景策略】' + scenes.join('\n'));
  const avoid = str(data.avoidScenes);
  if (avoid) lines.push('【规避方向】' + avoid);
  const ref = str(data.referenceFeatures);
  if (ref) lines.push('【' + (mode === 'feature_generation' ? '参考模特' : '人物参考') + '】' + ref);
  return lines.length > 0 ? lines.join('\n') : text.trim();
}

/** How many scenes the analysis text planned (its strategy section's numbered scenes). */
export function plannedSceneCount(prompt: string): number {
  const section = strategySection(prompt);
  if (!section) return 0;
  const seen = new Set<number>();
  for (const m of section.matchAll(/情景\s*(\d+)\s*[:：]/g)) seen.add(Number(m[1]));
  return seen.size;
}

/** The text of the prompt box's strategy section (after its "【创意情景策略】" up to the next section). */
export function strategySection(prompt: string): string {
  const start = prompt.indexOf('【创意情景策略】');
  if (start < 0) return '';
  const rest = prompt.slice(start + '【创意情景策略】'.length);
  const end = rest.search(/\n【/);
  return end >= 0 ? rest.slice(0, end) : rest;
}

/** The planned text of scene n in the prompt box's strategy section, or empty. */
export function sceneFromPrompt(prompt: string, n: number): string {
  const section = strategySection(prompt ?? '');
  if (!section) return '';
  const head = new RegExp('情景\\s*' + (n + 1) + '\\s*[:：]');
  const found = head.exec(section);
  if (!found) return '';
  const rest = section.slice(found.index + found[0].length);
  // Up to the next scene's heading (normally scene n+2).
  const next = /情景\s*\d+\s*[:：]/.exec(rest);
  return (next ? rest.slice(0, next.index) : rest).trim();
}
