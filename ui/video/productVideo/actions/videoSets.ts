// Video sets loaded back into the editor: from the gallery, or sent to the video editor.
import { fileExists } from '@core/shop/projectFs';
import type { GalleryItem } from '@media/fileSystem';
import { setKeyOf } from '../../storyboard';
import { restoreVideoSet, restoredDirectionAudio } from '../pageModel';
import type { PageDirection, VideoPageTask } from '../pageTypes';
import { setPv } from '../productVideoStore';
import { MASS_CATEGORY, readJsonFile, readVideoSet } from '../videoSet';
import { displayUrlOfPath, massPath, modelIdOfName, notify, rootOf } from './pageContext';
import { errorMessageText } from '@core/service/errors';

async function loadSet(record: GalleryItem, quiet: boolean): Promise<number> {
  const root = rootOf();
  if (!root) throw new Error('请先选择店铺');
  const groupId = record.setGroupId ?? '';
  if (!groupId) throw new Error('视频套装 ID 为空');
  const manifest = await readVideoSet(root, groupId);
  if (!manifest) throw new Error('无法读取视频套装元数据');
  const storyboard = await readJsonFile(root, MASS_CATEGORY, manifest.storyboardFileName);
  const audio =
    (await readJsonFile(root, MASS_CATEGORY, manifest.audioParamsFileName)) ?? manifest.audio ?? {};
  const loaded = restoreVideoSet(manifest, storyboard, {
    root,
    modelIdOf: modelIdOfName,
    tableModelsOnly: !quiet,
    massPath,
  });
  const dirId = manifest.directionId || loaded.directionId;
  const fromFile = storyboard?.direction as Partial<PageDirection> | undefined;
  const pictures = await inputPicturesOf(storyboard?.inputImages ?? manifest.inputImages);
  setPv((s) => ({
    // The set's own product photos and references, so it can make new clips; a set without them (made
    // before sets kept their pictures) leaves the page's pictures as they are.
    ...(pictures.product.length > 0
      ? { productImages: pictures.product, refImages: pictures.reference }
      : {}),
    mode: (loaded.mode as typeof s.mode) || 'reference_image_video',
    ratio: loaded.ratio,
    resolution: loaded.resolution,
    totalDuration: loaded.totalDuration,
    selectedVideoModel: loaded.videoModel || (quiet ? s.selectedVideoModel : firstVideoOption()),
    activeDirectionId: dirId,
    enabledDirections: fromFile ? [dirId] : s.enabledDirections,
    directions: s.directions.map((d) =>
      d.id !== dirId
        ? d
        : {
            ...d,
            ...(fromFile ?? {}),
            id: dirId,
            label: manifest.directionLabel || fromFile?.label || d.label,
            globalTtsScript: audio.globalTtsScript ?? d.globalTtsScript,
            globalMusicDesc: audio.globalMusicDesc ?? d.globalMusicDesc,
            globalTtsStyle: audio.globalTtsStyle ?? d.globalTtsStyle,
            musicMode: audio.musicMode || 'inspiration',
            musicTitle: audio.musicTitle ?? d.musicTitle,
            musicStyleDesc: audio.musicStyleDesc ?? d.musicStyleDesc,
            globalMusicLyrics: audio.globalMusicLyrics ?? d.globalMusicLyrics,
            ...restoredDirectionAudio(manifest, massPath),
          },
    ),
    cloneShots: [...s.cloneShots.filter((x) => x.videoSetGroupId !== groupId), ...loaded.shots],
    activeSetId: loaded.shots[0] ? setKeyOf(loaded.shots[0]) : s.activeSetId,
  }));
  if (!quiet)
    notify('success', `已加载视频套装「${manifest.title}」到编辑区（${loaded.shots.length} 个分镜）`);
  return loaded.shots.length;
}

/** Display addresses of a set's input pictures that are still in the MASS folder. */
async function inputPicturesOf(inputs: unknown): Promise<{ product: string[]; reference: string[] }> {
  const names = (list: unknown) =>
    Array.isArray(list) ? list.filter((n): n is string => typeof n === 'string' && n !== '') : [];
  const record = (inputs ?? {}) as Record<string, unknown>;
  const urls = async (list: string[]) => {
    const out: string[] = [];
    for (const name of list) {
      if (!(await fileExists(rootOf(), MASS_CATEGORY, name).catch(() => false))) continue;
      const url = await displayUrlOfPath(massPath(name)).catch(() => '');
      if (url) out.push(url);
    }
    return out.slice(0, 7);
  };
  return { product: await urls(names(record.product)), reference: await urls(names(record.reference)) };
}

let firstVideoOptionOf: () => string = () => '';
export function setFirstVideoOption(fn: () => string) {
  firstVideoOptionOf = fn;
}
const firstVideoOption = () => firstVideoOptionOf();

export async function handleLoadVideoSet(record: GalleryItem): Promise<void> {
  try {
    await loadSet(record, false);
  } catch (e) {
    const m = errorMessageText(e, '');
    if (m === '请先选择店铺' || m === '视频套装 ID 为空' || m === '无法读取视频套装元数据')
      notify('error', m);
    else notify('error', `加载视频套装失败：${m}`);
  }
}

export async function handleGallerySendToVideoEditor(record: GalleryItem): Promise<void> {
  if (record.setKind !== 'video_set') return;
  try {
    await loadSet(record, true);
    const members = (record.setImages ?? []).filter(
      (m) => m.mediaType === 'video' || m.mediaType === 'audio',
    );
    const added: VideoPageTask[] = await Promise.all(
      members.map(async (m, i) => {
        const url = m.url || (await m.getUrl?.().catch(() => '')) || '';
        return {
          id: `${Date.now()}-${i}`,
          label: m.name.replace(/\.[^.]+$/, '') || '视频片段',
          status: '已导入（来自视频套装）',
          outputKind: 'manual_editor' as const,
          ...(m.mediaType === 'video'
            ? { videoUrl: url, localPath: m.path }
            : { audioUrl: url, audioLocalPath: m.path }),
        };
      }),
    );
    if (added.length > 0) {
      setPv((s) => ({ tasks: [...added, ...s.tasks] }));
      notify('success', `已从视频套装添加 ${added.length} 个文件`);
    }
  } catch {
    // a card that cannot be loaded is left alone
  }
}
