// The super detail page's drawings through its set engine: the run of every ticked direction, the
// regeneration of one position (with an edited prompt or its own), and saving the set to the works again.
import { useRef } from 'react';
import { showToast } from '@core/tasks/taskToast';
import type { FontSettings } from '@kit/controls/fontPrompt';
import {
  buildProductFidelityPrompt,
  buildTextFidelityBlock,
  buildTextFidelityRule,
  type ProductFidelityOptions,
} from '@kit/controls/productFidelity';
import { buildSuperPagePrompt } from './pagePrompt';
import { directionTextOrFallback } from './briefText';
import { parseSuperAnalysis } from './analysisReading';
import type { SuperDetailAnalysis } from './analysis';
import {
  detailEngine as engine,
  detailGuard,
  detailHeader,
  detailMetadata,
  detailSubmission,
  titleParts,
  type RunSettings,
} from './detailEngine';
import { directionLabel, type SuperDetailParams } from './params';
import type { SuitePosition } from './SetGrid';

export function useDetailRuns(o: {
  rootPath: string;
  storeName: string;
  form: SuperDetailParams;
  filled: string[];
  brand: string;
  analysis: SuperDetailAnalysis | null;
  analysisText: string;
  drawingLocked: boolean;
  font: FontSettings;
  fidelity: ProductFidelityOptions;
  /** After a run that started a set. */
  onRunStarted: () => void;
  /** After a run, a regeneration or a save (the gallery lists the new files). */
  onSaved: () => void;
}) {
  const { rootPath, storeName, form, filled, brand, fidelity } = o;
  const settings = (): RunSettings => ({
    form,
    productImages: filled,
    brandImageUrl: brand,
    drawingLocked: o.drawingLocked,
    fidelity,
  });
  const promptOf = (key: string) => {
    const a = o.analysis ?? parseSuperAnalysis(o.analysisText);
    const keepText = filled.length > 0 && fidelity.preserveText;
    return buildSuperPagePrompt({
      editableText: directionTextOrFallback(a, key, form.userPrompt || o.analysisText),
      analysis: a,
      directionKey: key,
      form,
      font: o.font,
      productImageCount: filled.length,
      brandImageCount: brand ? 1 : 0,
      productFidelityText: buildProductFidelityPrompt(fidelity),
      ...(keepText
        ? { textFidelityBlock: buildTextFidelityBlock(), textFidelityRule: buildTextFidelityRule() }
        : {}),
    });
  };

  const runRef = useRef(0);
  const generate = async () => {
    if (form.structure.length === 0) return void showToast('warning', '请至少选择一个详情页结构');
    if (filled.length === 0) return void showToast('warning', '请先上传商品图');
    const s = settings();
    const run = ++runRef.current;
    const before = engine.board.get().groupId;
    await engine.generate({
      rootPath,
      storeName,
      positions: form.structure.map((k) => ({ positionId: k, positionLabel: directionLabel(k) })),
      titleParts: titleParts(form, storeName),
      header: detailHeader(s),
      submission: (p) => detailSubmission(s, p.positionId, promptOf(p.positionId)),
      guard: detailGuard,
      metadata: (p, ctx) =>
        detailMetadata(s, { positionId: p.positionId, positionLabel: p.positionLabel, prompt: ctx.prompt }),
    });
    // Refused by the guard: the shown set stays.
    if (engine.board.get().groupId === before) return;
    o.onRunStarted();
    if (run !== runRef.current) return;
    const list = engine.board.get().tasks;
    if (list.length === 0) return;
    const ok = list.filter((t) => t.status === 'success').length;
    if (ok === list.length) showToast('success', `生成完成！共 ${ok} 张`);
    else showToast('warning', `部分完成（${ok}/${list.length}），可右键重试失败项`);
  };

  const regenerate = async (p: SuitePosition, edited?: string) => {
    if (!form.drawingModel && !edited && !o.drawingLocked) return void showToast('warning', '请选择绘图模型');
    const s = settings();
    const text = edited ?? promptOf(p.positionId);
    await engine.regenerate({
      rootPath,
      storeName,
      positionId: p.positionId,
      position: { positionId: p.positionId, positionLabel: p.positionLabel },
      titleParts: titleParts(form, storeName),
      submission: () => detailSubmission(s, p.positionId, text),
      metadata: (pos, ctx) =>
        detailMetadata(s, {
          positionId: pos.positionId,
          positionLabel: pos.positionLabel,
          prompt: ctx.prompt,
        }),
    });
    o.onSaved();
  };

  const saveToWorks = async () => {
    const s = settings();
    await engine.saveToWorks({
      rootPath,
      storeName,
      titleParts: titleParts(form, storeName),
      header: detailHeader(s),
      metadata: (t, ctx) =>
        detailMetadata(s, {
          positionId: t.positionId,
          positionLabel: t.positionLabel,
          prompt: t.prompt || ctx.prompt || form.productTitle,
        }),
    });
    o.onSaved();
  };

  return { generate, regenerate, saveToWorks };
}
