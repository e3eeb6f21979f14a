// The final composition: the host's command (the service's in a plain browser), its progress and the film's
// entry.
import { composeFinalVideo, getFfmpegPath, isDesktopShell, listen, setFfmpegPath } from '@core/host';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { getDisplayUrl, getLocalFileUrl } from '@media/fileSystem';
import { VIDEO_GALLERY_DIR } from '../../storyboard';
import { composeFinalVideoOnService } from '../api';
import {
  activeSetKey,
  audioLabelOf,
  buildComposeRequest,
  composableShots,
  setAudioFiles,
} from '../pageModel';
import type { VideoPageTask } from '../pageTypes';
import { activeDirectionOf, bumpGallery, pv, setPv } from '../productVideoStore';
import { FILM_CATEGORY, filmRequestName, readVideoSet } from '../videoSet';
import { COMPOSE_PROGRESS_EVENT, activeSetShots, lastPart, massPath, notify, rootOf } from './pageContext';
import { recordStatus } from './mediaFiles';
import { errorMessageText } from '@core/service/errors';

/** A native command inside the host; outside it only the final composition, posted to the service. */
export async function invokeVideoCommand(command: string, args: { req: any }): Promise<any> {
  if (isDesktopShell()) {
    if (command === 'compose_final_video') return composeFinalVideo(args);
    throw new Error(`未知的视频命令: ${command}`);
  }
  if (command !== 'compose_final_video')
    throw new Error('该操作需要桌面客户端；网页版仅提供完整视频合成的服务端兜底');
  try {
    return await composeFinalVideoOnService(args.req);
  } catch (e) {
    const r = (e as { response?: { status?: number; data?: any } }).response;
    if (!r) throw e;
    throw new Error(r.data?.detail || r.data?.message || `网页端 ffmpeg 合成失败：HTTP ${r.status}`);
  }
}

export async function invokeDesktopCommand(command: 'get_ffmpeg_path' | 'set_ffmpeg_path', path = '') {
  if (!isDesktopShell()) throw new Error('该操作需要桌面客户端；浏览器预览无法设置 ffmpeg');
  return command === 'get_ffmpeg_path' ? getFfmpegPath() : setFfmpegPath({ path });
}

const physical = (path: string) => (isDesktopShell() ? path : toPhysicalPath(path));

/** A composition failure in words: a system error number left in a message is not shown raw. */
function composeFailureText(e: unknown): string {
  const m = errorMessageText(e, '完整视频合成失败');
  const os = /\(os error (\d+)\)/.exec(m);
  return os ? `完整视频合成失败：系统错误（错误码 ${os[1]}），请检查磁盘空间与文件夹权限后重试` : m;
}

export async function handleAssemble(): Promise<void> {
  if (pv().assembling) return notify('warning', '完整视频正在合成中，请等待当前合成完成后再试');
  const root = rootOf();
  if (!root) return notify('error', '当前项目未选择本地目录，无法合成完整视频');
  const shots = composableShots(activeSetShots());
  if (shots.length === 0) return notify('warning', '请先勾选当前分镜表中至少一个已生成视频的分镜');
  // Claimed before anything is awaited: a press that comes meanwhile finds the composition running.
  setPv({ assembling: true, assembleProgress: { done: 0, total: shots.length } });
  let stop: (() => Promise<void>) | null = null;
  try {
    const s = pv();
    const direction = activeDirectionOf(s);
    const manifest = shots[0].videoSetGroupId ? await readVideoSet(root, shots[0].videoSetGroupId) : null;
    const name = filmRequestName(
      manifest,
      direction?.label || activeSetKey(s.cloneShots, s.directions, s.activeSetId),
    );
    const req: any = buildComposeRequest(
      root,
      shots,
      direction,
      name,
      setAudioFiles(manifest, (file) => massPath(file)),
    );
    if (!isDesktopShell()) {
      req.shots = req.shots.map((x: any) => ({
        ...x,
        video_path: physical(x.video_path),
        ...(x.narration_path ? { narration_path: physical(x.narration_path) } : {}),
      }));
      if (req.global_narration_path) req.global_narration_path = physical(req.global_narration_path);
      if (req.background_music_path) req.background_music_path = physical(req.background_music_path);
      req.output_category = toPhysicalPath(FILM_CATEGORY);
    }
    if (isDesktopShell()) {
      stop = await listen<{ done?: number; total?: number }>(COMPOSE_PROGRESS_EVENT, (e) => {
        const done = Number(e.payload?.done);
        if (Number.isFinite(done))
          setPv({ assembleProgress: { done, total: Number(e.payload?.total) || shots.length } });
      }).catch(() => null);
    }
    const result = await invokeVideoCommand('compose_final_video', { req });
    const written = lastPart(result.output_path);
    const url = isDesktopShell()
      ? await getLocalFileUrl(result.output_path)
      : await getDisplayUrl({
          rootPath: root,
          tab: 'gallery',
          category: VIDEO_GALLERY_DIR,
          fileName: written,
        });
    const label = audioLabelOf(result);
    if (manifest)
      await recordStatus(root, manifest.groupId, undefined, 'finalVideo', 'success', {
        fileName: written,
        category: VIDEO_GALLERY_DIR,
      });
    const entry: VideoPageTask = {
      id: Date.now(),
      label: `完整成片（${result.input_count}镜头｜${label}）`,
      status: `合成完成（${result.mode}，已保存本地）`,
      videoUrl: url,
      localPath: result.output_path,
      directionId: direction?.id,
      outputKind: 'final_work',
    };
    setPv((st) => ({ tasks: [entry, ...st.tasks] }));
    bumpGallery();
    notify('success', `完整视频合成完成：${label}`);
  } catch (e) {
    notify('error', composeFailureText(e));
  } finally {
    await stop?.().catch(() => undefined);
    setPv({ assembling: false, assembleProgress: null });
  }
}
