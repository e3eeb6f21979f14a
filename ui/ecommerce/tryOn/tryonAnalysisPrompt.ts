// The try-on analysis prompt: what the model is asked to plan as JSON for the pictures, the person source,
// the scenes a picture gets and the seller's own facts.

/**
 * The analysis prompt of P product photos and M model photos: the display label, the person source, S
 * scenes, the seller's facts, the scene and pose locks and the pairing mode.
 */
export function buildTryonAnalysisPrompt(
  P: number,
  M: number,
  label: string,
  sourceLabel: string,
  S: number,
  userFacts: string,
  reuseScene = true,
  reusePose = true,
  pairingMode: string = 'standard',
): string {
  const multi = pairingMode === 'multi_product';
  const paired = pairingMode === 'paired';
  const out: string[] = [];
  if (userFacts.trim()) {
    out.push(
      '【用户补充事实 — 最高优先级】\n用户输入内容：' +
        userFacts.trim() +
        '\n用户在此指定的商品名称、物体、品类、材质、目标场景与互动方式优先于图片判断。',
      '',
    );
  }
  out.push('请分析这组电商展示输入图，只输出 JSON，不要输出 Markdown，不要输出解释文字。', '');
  const numbering =
    multi || paired
      ? '第 1 张至第 ' +
        P +
        ' 张是 ' +
        P +
        ' 个【彼此不同的独立商品】（每张图是一个不同的商品，请按 商品1、商品2…… 逐个描述）'
      : '第 1 张至第 ' + P + ' 张（共 ' + P + ' 张，同一商品的多角度/细节参考，是唯一商品来源）';
  if (M > 0) {
    out.push(
      '输入说明：共 ' +
        (P + M) +
        ' 张图片，按提交顺序编号。商品图序号：' +
        numbering +
        '；模特图序号：第 ' +
        (P + 1) +
        ' 张至第 ' +
        (P + M) +
        ' 张（共 ' +
        M +
        ' 张，只提供人物身份/五官/发型/肤色/体态/气质参考，不是目标商品）。请严格按以上顺序识别每张图的角色。展示方式：' +
        label +
        '。生成方式：' +
        sourceLabel +
        '。' +
        (multi
          ? '同一模特逐个展示多件商品'
          : paired
            ? '商品与模特一一配对展示'
            : '每张模特图需要生成 ' + S + ' 个差异化创意情景') +
        '。',
    );
  } else {
    out.push(
      '输入说明：共 ' +
        P +
        ' 张图片，全部为商品图（序号：' +
        numbering +
        '；不提供模特图，模特由 AI 自动生成）。展示方式：' +
        label +
        '。生成方式：' +
        sourceLabel +
        '。共需 ' +
        S +
        ' 个差异化创意情景。',
    );
  }
  if (multi) {
    out.push(
      '【多商品模式 · 绝对硬约束】' +
        P +
        ' 件商品由同一位模特逐个展示，每张图只展示一件商品；整批固定同一人物身份；sceneStrategies 按商品组织，sceneRole 写作“商品 i 展示”。',
    );
  } else if (paired) {
    out.push(
      '【配对模式 · 绝对硬约束】商品 i 只与模特 i 配对展示，逐对描述；sceneStrategies 按配对组织，每对一项。',
    );
  }
  if (reuseScene) {
    out.push(
      '【复用场景开关（默认启用 · image_analysis 阶段绝对硬约束）】模特图场景中的每个元素都要保留，包括路人、招牌和英文文字；服装模式下只更换服装。sceneStrategies 的场景字段保持模特图原场景，distinctFrom 不得声明场景变化，avoid 不得列出该场景的元素；只去除贴纸、水印和签名。',
    );
  }
  if (reusePose) {
    out.push(
      '【复用姿态开关（默认启用 · image_analysis 阶段绝对硬约束）】保持姿势、站姿、手势、重心、朝向、手部位置和视线不变；不得声明任何姿态变化。',
    );
  }
  out.push(
    '你是资深电商视觉策划与摄影导演。商品保真是唯一绝对优先级。允许四种视觉策略：纪实生活、高端商业/时装编辑、品牌叙事、创意联想（创意联想只能从已确认的材质、轮廓、穿着体验、使用瞬间或情绪价值推导）。纪实生活优先明亮自然光；其它策略可用可控窗光、侧逆光、轮廓光或电影感光线，但人物与商品必须清晰可读。',
  );
  out.push(
    'JSON 字段必须使用以下结构，所有值用中文自然语言字符串：\n' +
      JSON.stringify(
        {
          productFidelity: '商品主要特征索引（品类/版型/主色/面料族/关键结构/五金族），不是完整规格',
          productValue: '商品价值与卖点',
          modelFeatures:
            M > 0
              ? '模特气质、脸型五官、发型、肤色、身材与表情，并说明模特图是全身、半身、头像还是裁切'
              : '按人物外貌倾向与展示方式规划的 AI 模特特征，不得是真实身份',
          modelSceneFit: '模特与场景的适配',
          displayGoal: '展示目标',
          fusionScene: '商品与人物、场景的融合关系',
          creativeCore: '创意母题',
          visualWorld: '视觉世界观',
          sceneStrategies: [
            {
              sceneRole: '',
              creativeMechanism: '',
              scene: '',
              action: '',
              productVisibility: '',
              camera: '',
              lighting: '',
              distinctFrom: '',
              avoid: '',
            },
          ],
          avoidScenes: '规避方向',
          scaleAnchor: '以 165-175 cm 人体或常见家具为比例锚点',
          referenceFeatures:
            M > 0
              ? sourceLabel === '参考模特'
                ? '同类型新商业模特的人物特征'
                : '该模特的人物特征摘要'
              : 'AI 模特特征，是绘图的唯一人物来源',
        },
        null,
        2,
      ),
  );
  const count = multi
    ? 'sceneStrategies 必须恰好 ' +
      P +
      ' 项（每件商品一项，同一模特），productFidelity 按“商品1：…；商品2：…”列出。'
    : paired
      ? 'sceneStrategies 必须恰好 ' +
        P +
        ' 项（每对一项），商品同样编号，modelFeatures 按“模特1：…；模特2：…”列出。'
      : 'sceneStrategies 必须恰好 ' + S + ' 项。';
  const differ =
    multi || paired
      ? '各图可以共用场景与人物身份，以商品区分。'
      : '每张图有自己的 sceneRole，并在场景、时刻、动作、景别、机位、光线、商品维度、创意机制中至少三项与其它图不同。';
  out.push('要求：\n' + count + '每一项都是对象，任何字段不得为空；先整体规划再输出。' + differ);
  return out.join('\n');
}
