// Scripted language-model answers of the product scene pages, as the model gives them: structured data
// with single quotes and trailing commas, a nested object with a brace inside a string followed by prose,
// prose without any object, and a buyer-show analysis ending in the marker and its object. Tests queue
// them with `state.answerQueues.set('image_analysis', [...])`.

/** Fusion: single quotes, trailing commas; suggests the style mode and pre-fills two controls. */
export const FUSION_SINGLE_QUOTES =
  "好的，分析如下：\n【STRUCTURED_DATA】{'product': {'productName': '北欧实木摇椅', 'category': '家具', 'sellingPoints': ['榫卯结构', '人体工学',], 'materials': ['橡木', '棉麻'],}, 'fusionPlan': {'recommendMode': 'style', 'reasons': '背景图风格统一',}, 'styleDNA': {'lighting': '柔光',}, 'fusionControls': {'lighting': 'soft', 'tone': 'warm', 'shadow': 'weak',},}";

/** Fusion: a nested object, a brace inside a string, prose after the object; suggests pure AI. */
export const FUSION_NESTED =
  '分析完成。\nSTRUCTURED_DATA\n' +
  JSON.stringify({
    product: {
      productName: '保温杯 {经典款}',
      category: '水杯',
      sellingPoints: ['保温12小时', '防漏'],
      scenes: ['办公', '户外'],
      dims: { height: '20cm' },
    },
    fusionPlan: { recommendMode: 'pure_ai', reasons: ['无背景图'] },
    styleDNA: {},
    fusionControls: { placement: 'desktop', lighting: 'daylight', preference: '明亮自然' },
  }) +
  '\n以上为结构化结果，如需调整请告知 {可选}。';

/** Fusion: prose without any object. */
export const FUSION_PROSE = '这是一款北欧风实木摇椅，胡桃木色，适合客厅和阳台的温馨场景。';

/** Buyer show: a short report ending in the marker and one object. */
export const BUYER_SHOW_ANSWER =
  '商品分析报告。\n【STRUCTURED_DATA】\n' +
  JSON.stringify({
    product: {
      productName: '保温杯',
      category: '水杯',
      materials: ['不锈钢'],
      surfaceFinish: '磨砂',
      colors: ['白色'],
      sellingPoints: ['保温12小时', '防漏'],
      scenes: ['办公', '通勤'],
      targetAudience: '上班族',
    },
    styleDNA: { scene: '办公桌' },
    platformAdvice: { platform: '小红书', suggestedScene: '办公桌晒单' },
  });
