// The shots' keyframes: drawn one after another with the previous one as the scene anchor, replaced by a
// dropped picture or clip, removed.
import { readFile } from '@core/shop/projectFs';
import { pollTask } from '@core/tasks/pollTask';
import { isLocalImageAddress } from '@core/tasks/unifiedSubmit';
import {
  assertKeyframePrompt,
  buildKeyframePrompt,
  checkPersonaPolicy,
  keyframeSizeFor,
  readFileAsDataUrl,
  setKeyOf,
} from '../../storyboard';
import { buildKeyframeRequest, shotsOfSet } from '../pageModel';
import type { PageShot } from '../pageTypes';
import { addWarnings, pv, setBusy, setPv, shotById, updateShot } from '../productVideoStore';
import { WAITS, activeSetShots, lastPart, notify, rootOf } from './pageContext';
import { readLocalAsDataUrl, recordStatus, saveClipToMass, saveKeyframeToMass } from './mediaFiles';
import {
  confirmedTaskId,
  firstResult,
  keyframeTarget,
  saveAssetOnce,
  submitOwnTask,
  watched,
} from './assetTasks';
import { errorMessageText } from '@core/service/errors';

/** The previous keyframe as a scene anchor: its result address, else its saved file as a data URL. */
async function anchorOf(shot: PageShot | undefined): Promise<string> {
  if (!shot) return '';
  const remote = shot.previewRemoteUrl ?? '';
  // A loopback address names this machine, not the service: the saved file is sent instead.
  if (remote && !isLocalImageAddress(remote)) return remote;
  const local = shot.previewLocalPath ? await readLocalAsDataUrl(shot.previewLocalPath) : '';
  return local || remote;
}

async function submitKeyframe(shot: PageShot, anchor: string) {
  const s = pv();
  const prompt = buildKeyframePrompt(shot).trim();
  assertKeyframePrompt(prompt, shot.title);
  const req = buildKeyframeRequest(
    shot.personaPolicy,
    prompt,
    s.productImages,
    s.refImages,
    anchor || undefined,
  );
  const size = keyframeSizeFor(s.ratio, s.resolution);
  const taskId = await submitOwnTask(
    {
      taskType: 'drawing',
      prompt: req.prompt,
      model: s.selectedDrawingModel,
      images: req.images,
      width: size.width,
      height: size.height,
      count: 1,
      extra: {
        mode: 'video_clone_storyboard',
        aspectRatio: s.ratio,
        resolution: '1K',
        reference_images: req.roles,
        params: {
          phase: 'phase6b_storyboard_keyframe',
          shot_id: shot.id,
          shot_index: shot.index,
          shot_title: shot.title,
          personaPolicy: shot.personaPolicy,
          scene_anchor_url: anchor || null,
          imageRoles: req.roles.map((r) => ({ index: r.index, type: r.type, url: r.url })),
        },
      },
    },
    keyframeTarget(shot),
  );
  updateShot(shot.id, { storyboardTaskId: taskId });
  return taskId;
}

async function finishKeyframe(shot: PageShot, submittedId: string | number): Promise<void> {
  const taskId = await confirmedTaskId(submittedId);
  if (taskId !== submittedId) updateShot(shot.id, { storyboardTaskId: taskId });
  const r = await pollTask(taskId, WAITS.media);
  if (!r.success) throw new Error(r.error || `分镜 ${shot.index} 关键帧生成失败`);
  const image = firstResult(r);
  if (!image) throw new Error(`分镜 ${shot.index} 成功但没有返回图片`);
  const path = await saveAssetOnce(taskId, keyframeTarget(shot));
  updateShot(shot.id, { previewLocalPath: path, previewRemoteUrl: image, status: 'storyboard_done' });
  forgetDisplayUrls(shot.id);
}

async function keyframeFailed(shot: PageShot, e: unknown): Promise<void> {
  const msg = errorMessageText(e, '关键帧生成失败');
  updateShot(shot.id, { status: 'draft' });
  await recordStatus(rootOf(), shot.videoSetGroupId, shot.id, 'storyboardImage', 'failed', { error: msg });
  notify('error', `分镜 ${shot.index}：${msg}`);
}

function keyframeChecks(shots: PageShot[]): boolean {
  const s = pv();
  addWarnings(checkPersonaPolicy(shots[0]?.personaPolicy, shots).map((i) => i.message));
  if (s.productImages.length + s.refImages.length === 0) {
    notify('warning', '请先上传至少一张商品/参考图');
    return false;
  }
  if (!s.selectedDrawingModel) {
    notify('warning', '请选择绘图模型');
    return false;
  }
  return true;
}

export async function handleGenerateStoryboardImages(): Promise<void> {
  if (pv().keyframeProgress) return notify('warning', '关键帧正在按顺序绘制中，未重复提交');
  const shots = activeSetShots().filter((x) => x.selected && x.status !== 'storyboard_generating');
  if (shots.length === 0) return notify('warning', '请先在当前分镜表中勾选至少一个分镜');
  if (!keyframeChecks(shots)) return;
  const total = shots.length;
  let drawn = 0;
  const drawnNow = new Set<string>();
  setPv({ keyframeProgress: { done: 0, total } });
  for (let n = 0; n < shots.length; n++) {
    const shot = shotById(shots[n].id) ?? shots[n];
    const previous = n > 0 ? (shotById(shots[n - 1].id) ?? shots[n - 1]) : undefined;
    setBusy('submittingStoryboard', shot.id, true);
    updateShot(shot.id, { status: 'storyboard_generating' });
    try {
      let anchor = '';
      if (previous) {
        const ready =
          drawnNow.has(previous.id) ||
          (previous.status === 'storyboard_done' && (previous.previewLocalPath || previous.previewRemoteUrl));
        if (ready) anchor = await anchorOf(previous);
        else
          addWarnings([
            `分镜 ${shot.index}「${shot.title}」:上一分镜(${previous.index})关键帧未完成,本镜作为场景首帧独立绘制`,
          ]);
      }
      const taskId = await submitKeyframe(shot, anchor);
      notify('info', `正在绘制第 ${n + 1}/${total} 镜「${shot.title}」(约 1-3 分钟)...`);
      await finishKeyframe(shot, taskId);
      drawn++;
      drawnNow.add(shot.id);
      notify('success', `分镜 ${shot.index}「${shot.title}」关键帧已生成（${n + 1}/${total}）`);
    } catch (e) {
      await keyframeFailed(shot, e);
    } finally {
      setBusy('submittingStoryboard', shot.id, false);
      setPv({ keyframeProgress: { done: n + 1, total } });
    }
  }
  setPv({ keyframeProgress: null });
  if (drawn === 0) notify('error', '所有关键帧任务均失败');
  else notify('success', `已按顺序完成 ${drawn}/${total} 个关键帧`);
}

export async function handleGenerateSingleStoryboard(shotId: string): Promise<void> {
  const shot = shotById(shotId);
  if (!shot) return notify('error', '分镜不存在');
  if (shot.status === 'storyboard_generating')
    return notify('warning', `分镜 ${shot.index} 的关键帧正在生成中，未重复提交`);
  const set = shotsOfSet(pv().cloneShots, setKeyOf(shot));
  if (!keyframeChecks(set)) return;
  setBusy('submittingStoryboard', shot.id, true);
  updateShot(shot.id, { status: 'storyboard_generating' });
  let taskId: string | number;
  try {
    const previous = set.find((x) => x.index === shot.index - 1);
    let anchor = '';
    if (previous) {
      if (previous.status === 'storyboard_done' && (previous.previewLocalPath || previous.previewRemoteUrl))
        anchor = await anchorOf(previous);
      else
        addWarnings([`分镜 ${shot.index}:上一分镜(${previous.index})关键帧未完成,本镜作为场景首帧独立绘制`]);
    }
    taskId = await submitKeyframe(shot, anchor);
  } catch (e) {
    updateShot(shot.id, { status: 'draft' });
    notify('error', errorMessageText(e, '分镜关键帧图生成失败'));
    return;
  } finally {
    setBusy('submittingStoryboard', shot.id, false);
  }
  notify('info', `分镜 ${shot.index} 关键帧任务已提交，结果到达后自动保存`);
  // Waited for here: the restore of waiting keyframes leaves it alone.
  watched.add(keyframeWatchKey(taskId));
  void finishKeyframe(shot, taskId).then(
    () => notify('success', `分镜 ${shot.index}「${shot.title}」关键帧已生成（1/1）`),
    (e) => keyframeFailed(shot, e),
  );
}

const keyframeWatchKey = (taskId: string | number) => `keyframe:${taskId}`;

/**
 * Keyframes still drawn when the page was reloaded: no run of this document waits for them, so each shot
 * waits for its task again (its result saved once through the task ledger, by whoever comes first) and
 * shows it on its row. A shot cut before its task was known goes back to draft.
 */
export function reattachKeyframes(): void {
  for (const shot of pv().cloneShots) {
    if (shot.status !== 'storyboard_generating' || pv().submittingStoryboard[shot.id]) continue;
    const taskId = shot.storyboardTaskId;
    if (taskId === undefined) {
      updateShot(shot.id, { status: 'draft' });
      continue;
    }
    const key = keyframeWatchKey(taskId);
    if (watched.has(key)) continue;
    watched.add(key);
    void finishKeyframe(shot, taskId).then(
      () => notify('success', `分镜 ${shot.index}「${shot.title}」关键帧已生成`),
      (e) => keyframeFailed(shot, e),
    );
  }
}

export function forgetDisplayUrls(shotId: string) {
  setPv((s) => {
    const next = { ...s.shotDisplayUrls };
    delete next[shotId];
    delete next[`${shotId}:video`];
    return { shotDisplayUrls: next };
  });
}

export async function handleDropStoryboardImage(shotId: string, file: Blob): Promise<void> {
  const shot = shotById(shotId);
  if (!shot) return;
  try {
    const dataUrl = await readFileAsDataUrl(file);
    const path = await saveKeyframeToMass(dataUrl, `${shot.index}-拖入`, shot.videoSetFiles?.storyboardImage);
    updateShot(shotId, { previewLocalPath: path, previewRemoteUrl: dataUrl, status: 'storyboard_done' });
    forgetDisplayUrls(shotId);
    await recordStatus(rootOf(), shot.videoSetGroupId, shotId, 'storyboardImage', 'success', {
      fileName: lastPart(path),
    });
  } catch (e) {
    notify('error', errorMessageText(e, '替换关键帧失败'));
  }
}

export async function handleDropStoryboardVideo(shotId: string, file: File): Promise<void> {
  const shot = shotById(shotId);
  if (!shot) return;
  if (!String(file.type).startsWith('video/')) return notify('warning', '请上传视频文件');
  try {
    const dataUrl = await readFileAsDataUrl(file);
    const saved = await saveClipToMass(dataUrl, `${shot.index}-手动视频`, shot.videoSetFiles?.shotVideo);
    updateShot(shotId, {
      videoLocalPath: saved.path,
      videoPreviewUrl: saved.url,
      videoRemoteUrl: dataUrl,
      previewMode: 'video',
      status: 'video_done',
    });
    forgetDisplayUrls(shotId);
    await recordStatus(rootOf(), shot.videoSetGroupId, shotId, 'shotVideo', 'success', {
      fileName: lastPart(saved.path),
    });
    notify('success', '已替换分镜视频');
  } catch (e) {
    notify('error', errorMessageText(e, '替换分镜视频失败'));
  }
}

export function handleDeleteStoryboardImage(shotId: string): void {
  updateShot(shotId, {
    previewLocalPath: undefined,
    previewRemoteUrl: undefined,
    previewImageUrl: undefined,
    storyboardTaskId: undefined,
    previewFrameDescription: '',
    status: 'draft',
  });
  forgetDisplayUrls(shotId);
  notify('success', '已移除关键帧图');
}

export function handleDeleteStoryboardVideo(shotId: string): void {
  updateShot(shotId, {
    videoLocalPath: undefined,
    videoPreviewUrl: undefined,
    videoRemoteUrl: undefined,
    videoTaskId: undefined,
    status: 'storyboard_done',
    previewMode: 'image',
  });
  forgetDisplayUrls(shotId);
  notify('success', '已移除分镜视频');
}

/** A gallery card dropped on a row: read from the shop folder itself (never through the service). */
export async function readGallerySnapshot(snapshot: { path?: string; name?: string; category?: string }) {
  const root = rootOf();
  if (!root || !snapshot.path) throw new Error('无法读取图库文件');
  const path = String(snapshot.path).replace(/\\/g, '/');
  const name = lastPart(path) || snapshot.name || 'gallery.png';
  const category = snapshot.category ? `gallery/${snapshot.category}` : path.slice(0, path.lastIndexOf('/'));
  const bytes = await readFile(root, category, name);
  return new File([bytes as BlobPart], snapshot.name || name || 'gallery.png', { type: 'image/png' });
}
