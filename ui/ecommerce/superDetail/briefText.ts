// A super detail brief as editable text: its labelled lines, and an edited text read back into the brief.
import { normalizeList } from '@core/service/normalizeList';
import { type DirectionBrief, MISSING_BRIEF_TEXT, type SuperDetailAnalysis } from './analysis';
import { splitNumbered, text } from './analysisReading';

/** A brief as the labelled lines of its non-empty parts. */
export function renderDirectionBrief(brief: DirectionBrief | null | undefined): string {
  if (!brief) return MISSING_BRIEF_TEXT;
  const facts = normalizeList(brief.productFactsToUse).join('；');
  const avoid = normalizeList(brief.avoid).join('；');
  const parts: Array<[string, string]> = [
    ['目标', text(brief.goal)],
    ['消费者意图', text(brief.consumerIntent)],
    ['本方向使用商品事实', facts],
    ['视觉焦点', text(brief.visualFocus)],
    ['品牌DNA应用', text(brief.brandApplication)],
    ['构图建议', text(brief.compositionSuggestion)],
    ['文字策略', text(brief.textStrategy)],
    ['必须避开', avoid],
  ];
  return parts
    .filter(([, v]) => v !== '')
    .map(([label, v]) => `【${label}】${v}`)
    .join('\n');
}

/** The rendered brief of a key, else the fallback. */
export function directionTextOrFallback(
  analysis: SuperDetailAnalysis | null | undefined,
  key: string,
  fallback: string,
): string {
  const rendered = renderDirectionBrief(analysis?.directions?.[key]);
  return rendered === '' || rendered === MISSING_BRIEF_TEXT ? fallback : rendered;
}

const EDIT_LABELS: Array<[keyof DirectionBrief, string[]]> = [
  ['goal', ['目标']],
  ['consumerIntent', ['消费者意图']],
  ['productFactsToUse', ['本方向使用商品事实', '只消费商品事实', '商品事实']],
  ['visualFocus', ['视觉焦点']],
  ['brandApplication', ['品牌DNA应用', '品牌应用']],
  ['compositionSuggestion', ['构图建议', '构图']],
  ['textStrategy', ['文字策略', '文字']],
  ['avoid', ['必须避开', '避开']],
];
const LIST_FIELDS = new Set<keyof DirectionBrief>(['productFactsToUse', 'avoid']);

/** The value after a label at the start of a line: "label：", "label:" or "【label】". */
function labelled(line: string, label: string): string | undefined {
  const t = line.trim();
  if (t.startsWith(`【${label}】`)) return t.slice(label.length + 2).trim();
  if (t.startsWith(label + '：') || t.startsWith(label + ':')) return t.slice(label.length + 1).trim();
  return undefined;
}

const splitEditList = (v: string) => splitNumbered(v, /[；;、,，]+/, /[；;,，]/);

/** An edited brief: labelled lines replace their fields; text without any label replaces the goal. */
export function parseDirectionEdit(edited: string, previous: DirectionBrief): DirectionBrief {
  const lines = edited.split(/\r?\n/);
  const next: DirectionBrief = { ...previous };
  let found = false;
  for (const [field, labels] of EDIT_LABELS) {
    let value: string | undefined;
    for (const line of lines) {
      for (const label of labels) {
        value = labelled(line, label);
        if (value !== undefined) break;
      }
      if (value !== undefined) break;
    }
    if (value === undefined) continue;
    found = true;
    (next as unknown as Record<string, unknown>)[field] = LIST_FIELDS.has(field)
      ? splitEditList(value)
      : value;
  }
  if (found) return next;
  const whole = edited.trim();
  return whole ? { ...previous, goal: whole } : previous;
}
