// The four language-model runs: the merged product analysis, the reference-video breakdown, the storyboard
// review and the one-click optimisation.
import { pollTask } from '@core/tasks/pollTask';
import { submitTask } from '@core/tasks/unifiedSubmit';
import {
  VIDEO_DIRECTIONS,
  assertFrameContracts,
  buildMergedAnalysisPrompt,
  buildVideoClonePrompt,
  checkPersonaPolicy,
  getCapForModel,
  parseCloneDirection,
  parseCloneShots,
  parseCreativeBrief,
  parseStoryboardResult,
  parseTolerantJson,
  setKeyOf,
  validateDirectionContract,
  type VideoDirection,
} from '../../storyboard';
import {
  activeSetKey,
  applyOptimization,
  buildOptimizePrompt,
  buildReviewPrompt,
  thinFactsWarning,
} from '../pageModel';
import type { PageDirection, PageShot } from '../pageTypes';
import { addWarnings, bumpGallery, pv, setPv } from '../productVideoStore';
import { assignVideoSets, syncVideoSetShots } from '../videoSet';
import { WAITS, allImages, catalogueModels, notify, rootOf } from './pageContext';
import { videoSetContext } from './mediaFiles';
import { referenceVideoDataUrl, referenceVideoUrl, videoSeconds } from './inputs';
import { errorMessageText } from '@core/service/errors';

async function runAnalysis(
  taskType: string,
  prompt: string,
  model: string,
  images: string[],
  extra: Record<string, unknown>,
  failText: string,
): Promise<string> {
  const { taskId } = await submitTask({ taskType, prompt, model, images, extra });
  const r = await pollTask(taskId, WAITS.analysis);
  if (!r.success) throw new Error(`${failText}${r.error || '未知错误'}`);
  return r.resultText || r.imageUrls?.[0] || '';
}

const directionLabel = (d: VideoDirection | undefined) => d?.label || d?.id || '当前方向';

export async function handleAnalyzeProduct(): Promise<void> {
  const s = pv();
  if (allImages().length === 0) return notify('warning', '请先上传至少一张商品/参考图');
  const enabled = s.directions.filter((d) => s.enabledDirections.includes(d.id));
  if (enabled.length === 0) return notify('warning', '请至少选择一个视频方向');
  setPv({ analyzingProduct: true });
  notify('info', '正在分析商品与参考图资源，并编排视频分镜');
  try {
    const text = await runAnalysis(
      'image_analysis',
      buildMergedAnalysisPrompt(enabled, s.totalDuration, s.productDirectorSettings, s.supplementalHint),
      s.selectedImageAnalysisModel,
      allImages().slice(0, 7),
      {
        mode: 'reference_image_video',
        params: {
          analysisKind: 'image_to_video_merged_analysis',
          productImageCount: s.productImages.length,
          referenceImageCount: s.refImages.length,
          imageRoles: [
            ...s.productImages.map(() => 'product_reference'),
            ...s.refImages.map(() => 'style_reference'),
          ],
          directionIds: enabled.map((d) => d.id),
        },
      },
      '创意简报分析失败：',
    );
    if (!text) throw new Error('创意简报分析返回为空');
    setPv({ productAnalysisText: text, storyboardWarnings: [] });
    // An unreadable brief is reported by the storyboard reading below, which keeps the old storyboard.
    let brief: ReturnType<typeof parseCreativeBrief> | null = null;
    try {
      brief = parseCreativeBrief(text);
    } catch {
      brief = null;
    }
    if (brief) {
      const thin = thinFactsWarning(brief, directionLabel(enabled[0]));
      if (thin) addWarnings([thin]);
      const missingPlans = enabled.filter(
        (d) => !brief!.campaignPlans.some((p) => p.directionId === d.id || p.directionLabel === d.label),
      ).length;
      if (missingPlans > 0)
        notify('info', `创意简报缺少 ${missingPlans} 个方向分工，已依据商品事实补充当前方向编排`);
    }
    let result;
    try {
      result = parseStoryboardResult(text, VIDEO_DIRECTIONS, s.totalDuration);
    } catch (e) {
      const msg = `商品分析完成但分镜编排解析失败：${errorMessageText(e, '')}。建议重新点击分析重试。`;
      addWarnings([msg]);
      notify('error', msg);
      return;
    }
    const policy = brief?.productFacts.personaPolicy;
    const shots: PageShot[] = result.cloneShots.map((x) => ({ ...x, personaPolicy: policy }));
    const first = enabled[0];
    const parsedFirst = result.directions.find((d) => d.id === first.id) ?? first;
    const label = directionLabel(first);
    const warnings = [
      ...checkPersonaPolicy(policy, shots).map((i) => `方向「${label}」：${i.message}`),
      ...validateDirectionContract(parsedFirst, shots).map(
        (i) => `[${i.code}] 方向「${label}」：${i.message}`,
      ),
    ];
    if (result.durationWarning)
      warnings.push(`[DURATION_WARNING] 方向「${label}」：${result.durationWarning}`);
    addWarnings(warnings);
    const directions: PageDirection[] = VIDEO_DIRECTIONS.map(
      (t) => result.directions.find((d) => d.id === t.id) ?? { ...t },
    );
    const assigned = await assignVideoSets(videoSetContext(), shots, directions, s.activeDirectionId);
    const active = result.directions[0] ?? VIDEO_DIRECTIONS[0];
    const plan = result.globalAudioPlan as Record<string, string>;
    setPv({
      cloneShots: assigned,
      activeSetId: assigned[0] ? setKeyOf(assigned[0]) : '',
      activeDirectionId: active.id,
      directions: directions.map((d) =>
        d.id === active.id
          ? {
              ...d,
              globalTtsScript: plan.ttsFullScript || d.globalTtsScript,
              globalMusicDesc: plan.backgroundMusic || d.globalMusicDesc,
              globalTtsStyle: plan.ttsStyle || d.globalTtsStyle,
            }
          : d,
      ),
    });
    if (result.durationWarning) notify('warning', result.durationWarning);
    notify('success', `已生成 ${result.directions.length} 个方向，${assigned.length} 个分镜`);
  } catch (e) {
    notify('error', errorMessageText(e, '商品图片分析失败'));
  } finally {
    setPv({ analyzingProduct: false });
  }
}

export async function handleAnalyzeClone(): Promise<void> {
  const s = pv();
  if (allImages().length === 0) return notify('warning', '请先上传至少一张商品/参考图');
  const video = s.referenceVideos[0];
  if (!video) return notify('warning', '请先上传参考视频');
  setPv({ storyboardWarnings: [], analyzingClone: true });
  try {
    const seconds = await videoSeconds(await referenceVideoUrl(video));
    if (seconds === null) {
      addWarnings([
        '无法获取参考视频真实时长（video.duration 读取失败）；请重新上传参考视频，或检查视频文件是否完整可读。任务已拦截，未提交 LLM 分析。',
      ]);
      notify('error', '无法读取参考视频时长，请重新上传参考视频');
      return;
    }
    const videoUrl = await referenceVideoDataUrl(video);
    const images = allImages().slice(0, 7);
    const { taskId } = await submitTask({
      taskType: 'video_clone_analysis',
      prompt: buildVideoClonePrompt(s.productImages.length, images.length, seconds, s.supplementalHint),
      model: s.selectedVideoAnalysisModel,
      images,
      extra: {
        mode: 'video_clone',
        video_url: videoUrl,
        params: {
          analysisKind: 'shot_list',
          productImageCount: s.productImages.length,
          totalImageCount: images.length,
          video_duration_seconds: seconds,
        },
      },
    });
    notify('info', '已提交视频复刻分析，正在拆解镜头');
    const r = await pollTask(taskId, WAITS.analysis);
    if (!r.success) throw new Error(r.error || '视频复刻分析失败');
    const text = r.resultText || r.imageUrls?.[0] || '';
    setPv({ cloneAnalysisText: text });
    let parsed;
    let shots;
    try {
      parsed = parseCloneDirection(text);
      shots = parseCloneShots(text);
    } catch (e) {
      const msg = `视频复刻分析文本已返回，但解析失败未创建分镜：${errorMessageText(e, '')}。建议重新点击"分解成分镜"，或调整参考视频/图片后重试。`;
      addWarnings([msg]);
      notify('error', msg);
      return;
    }
    const plan = parsed.globalAudioPlan;
    if (plan) {
      const patch = (d: PageDirection): PageDirection => ({
        ...d,
        adCopy: plan.ttsFullScript || d.adCopy,
        globalTtsScript: plan.ttsFullScript || d.globalTtsScript,
        globalMusicDesc: plan.backgroundMusic || d.globalMusicDesc,
        globalTtsStyle: plan.ttsStyle || d.globalTtsStyle,
        backgroundAudio: plan.backgroundMusic || d.backgroundAudio,
      });
      const targets = new Set([pv().activeDirectionId, pv().directions[0]?.id, parsed.activeDirectionId]);
      setPv((st) => ({ directions: st.directions.map((d) => (targets.has(d.id) ? patch(d) : d)) }));
    }
    const dirs = parsed.directions.length > 0 ? parsed.directions : pv().directions;
    const assigned = await assignVideoSets(videoSetContext(), shots, dirs, pv().activeDirectionId);
    setPv((st) => ({
      cloneDirections: parsed.directions,
      cloneShots: [...st.cloneShots, ...assigned],
      activeSetId: assigned[0] ? setKeyOf(assigned[0]) : st.activeSetId,
    }));
    notify(
      'success',
      `已解析 ${Math.max(1, parsed.directions.length)} 个复刻方向，${assigned.length} 个镜头`,
    );
  } catch (e) {
    notify('error', errorMessageText(e, '视频复刻分析失败'));
  } finally {
    setPv({ analyzingClone: false });
  }
}

function reviewedDirections(): VideoDirection[] {
  const s = pv();
  return s.cloneDirections.length > 0
    ? s.cloneDirections
    : s.directions.filter((d) => s.enabledDirections.includes(d.id));
}

export async function handleReviewShotDirections(): Promise<void> {
  const s = pv();
  const directions = reviewedDirections();
  if (directions.length === 0) return notify('warning', '请至少选择一个视频方向');
  if (s.cloneShots.length === 0) return notify('warning', '请先生成分镜');
  setPv({ reviewingShotDirections: true });
  try {
    const { taskId } = await submitTask({
      taskType: 'image_analysis',
      prompt: buildReviewPrompt(directions, s.cloneShots),
      model: s.selectedImageAnalysisModel,
      images: [],
      extra: {
        mode: 'storyboard_review',
        params: {
          analysisKind: 'storyboard_review_text_only',
          directionCount: s.enabledDirections.length,
          shotCount: s.cloneShots.length,
          mediaInput: 'none',
        },
      },
    });
    notify('info', '分镜评审已提交，正在分析质量...');
    const r = await pollTask(taskId, WAITS.analysis);
    if (!r.success) throw new Error(r.error || '分镜评审失败');
    const review = parseTolerantJson(r.resultText || '');
    setPv({ shotDirectionReviewResult: review, reviewModalVisible: true });
    notify('success', '分镜评审完成');
  } catch (e) {
    notify('error', errorMessageText(e, '分镜评审失败'));
  } finally {
    setPv({ reviewingShotDirections: false });
  }
}

export async function handleOneClickOptimize(): Promise<void> {
  const s = pv();
  if (!s.shotDirectionReviewResult) return notify('warning', '请先完成分镜评审才能优化');
  setPv({ storyboardWarnings: [], generatingStoryboard: true });
  try {
    const directions = reviewedDirections();
    const supported = getCapForModel(s.selectedVideoModel, catalogueModels()).durations.filter(
      (d) => Number(d) > 0,
    );
    const { taskId } = await submitTask({
      taskType: 'image_analysis',
      prompt: buildOptimizePrompt(
        directions,
        s.cloneShots,
        s.shotDirectionReviewResult,
        s.totalDuration,
        supported,
      ),
      model: s.selectedImageAnalysisModel,
      images: [],
      extra: {
        mode: 'storyboard_optimize',
        params: {
          analysisKind: 'storyboard_optimize_text_only',
          directionCount: directions.length,
          shotCount: s.cloneShots.length,
          mediaInput: 'none',
        },
      },
    });
    notify('info', '分镜优化已提交，正在生成...');
    const r = await pollTask(taskId, WAITS.analysis);
    if (!r.success) throw new Error(r.error || '分镜优化失败');
    const doc = parseTolerantJson(r.resultText || '');
    const now = pv();
    const merged = applyOptimization(
      doc,
      now.directions,
      now.cloneShots,
      assertFrameContracts,
      activeSetKey(now.cloneShots, now.directions, now.activeSetId),
    );
    if (!merged) return;
    setPv({ directions: merged.directions, cloneShots: merged.shots });
    // Each set the answer touched is written as it now is, so later keyframes and clips land in it.
    const rebuilt = merged.shots.filter((x) => !now.cloneShots.includes(x));
    const groups = new Set(rebuilt.map((x) => x.videoSetGroupId).filter((g): g is string => !!g));
    for (const group of groups)
      await syncVideoSetShots(
        rootOf(),
        group,
        merged.shots.filter((x) => x.videoSetGroupId === group),
        bumpGallery,
      );
    notify('success', '分镜优化完成，已仅应用到参与评审的方向；其它方向及其关键帧、视频、音频资产已保留');
  } catch (e) {
    notify('error', errorMessageText(e, '分镜优化失败'));
  } finally {
    setPv({ generatingStoryboard: false });
  }
}
