// The commercial analysis's result record and its fixed example.

export interface CommercialResult {
  source: string;
  angle: string;
  conclusion: string;
  opportunities: string[];
  risks: string[];
}

export function exampleResult(source: string, angle?: string): CommercialResult {
  return {
    source,
    angle: angle && angle.trim() ? angle : '转化',
    conclusion: '商品主视觉需要更突出卖点，建议强化高对比度与利益点文案。',
    opportunities: ['主卖点前置', '缩短首屏文案', '增加平台差异化版本'],
    risks: ['信息层级过多', 'CTA 不够明显'],
  };
}
