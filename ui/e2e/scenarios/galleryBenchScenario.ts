// Runs inside the desktop host's web view for the gallery benchmark: the media library's listing of one
// view up to the display addresses of the panel's first screen of cards, beside the bare `list_files`
// calls of the same folders, both timed in the same page and run.
import { listFiles } from '@core/host';
import { GALLERY_DIRS } from '@core/shop/featureRegistry';
import { clearBlobUrlCache } from '@media/fileSystem/displayUrl';
import { listImages } from '@media/fileSystem/listImages';

/** Cards on the panel's first screen (8 rows of 9 at the bench window's size, overscan included). */
export const FIRST_SCREEN_CARDS = 72;

export interface ViewTiming {
  view: string;
  items: number;
  folders: number;
  /** Median milliseconds of the listing and the first screen's addresses. */
  listImagesMs: number;
  /** Median milliseconds of the bare listings of the same folders. */
  listFilesMs: number;
}

const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

/** The folders a view lists: its gallery folders and, below them, every sub-folder (set folders are walked). */
async function foldersOf(root: string, dirs: readonly string[]): Promise<string[]> {
  const out: string[] = [];
  for (const dir of dirs) {
    const queue = [`gallery/${dir}`];
    while (queue.length > 0) {
      const category = queue.shift()!;
      out.push(category);
      for (const e of await listFiles({ root_path: root, category }))
        if (e.is_dir) queue.push(`${category}/${e.name}`);
    }
  }
  return out;
}

export async function galleryBenchScenario(root: string, runs = 5): Promise<ViewTiming[]> {
  const views: Array<[string, string, readonly string[]]> = [
    ['one set folder (zhutu-haibao)', 'zhutu-haibao', ['zhutu-haibao']],
    ['全部', '全部', GALLERY_DIRS],
  ];
  const out: ViewTiming[] = [];
  for (const [view, category, dirs] of views) {
    const folders = await foldersOf(root, dirs);
    const bare: number[] = [];
    const media: number[] = [];
    let items = 0;
    for (let i = 0; i < runs + 1; i++) {
      let t = performance.now();
      for (const category of folders) await listFiles({ root_path: root, category });
      const b = performance.now() - t;
      clearBlobUrlCache();
      t = performance.now();
      const listed = await listImages({ rootPath: root, tab: 'gallery', selectedCategory: category });
      await Promise.all(listed.slice(0, FIRST_SCREEN_CARDS).map((r) => r.getUrl?.()));
      const m = performance.now() - t;
      items = listed.length;
      // The first run warms both up.
      if (i === 0) continue;
      bare.push(b);
      media.push(m);
    }
    out.push({
      view,
      items,
      folders: folders.length,
      listImagesMs: median(media),
      listFilesMs: median(bare),
    });
  }
  return out;
}

/**
 * Scrolls the page's gallery grid to its end, a screen at a time, while a timer loop records the longest
 * delay of a zero-delay timer (the longest block of the page's main thread); also the same while idle.
 */
export async function galleryScrollScenario(
  lastName: string,
): Promise<{ longestBlockMs: number; idleBlockMs: number; reachedLast: boolean; cardsAtEnd: number }> {
  const grid = document.querySelector<HTMLElement>('[data-testid="gallery-grid"]');
  if (!grid) throw new Error('no gallery grid on the page');
  const watch = async (during: () => Promise<void>) => {
    let longest = 0;
    let running = true;
    const tick = (at: number) => {
      const late = performance.now() - at;
      longest = Math.max(longest, late);
      if (running) setTimeout(() => tick(performance.now()), 0);
    };
    setTimeout(() => tick(performance.now()), 0);
    await during();
    await new Promise((r) => setTimeout(r, 200));
    running = false;
    return longest;
  };
  const idleBlockMs = await watch(() => new Promise((r) => setTimeout(r, 1000)));
  const longestBlockMs = await watch(async () => {
    while (grid.scrollTop + grid.clientHeight < grid.scrollHeight - 2) {
      grid.scrollTop += grid.clientHeight;
      await new Promise((r) => setTimeout(r, 30));
    }
    for (let i = 0; i < 50 && !document.querySelector(`[data-name="${lastName}"]`); i++)
      await new Promise((r) => setTimeout(r, 20));
  });
  return {
    longestBlockMs,
    idleBlockMs,
    reachedLast: !!document.querySelector(`[data-name="${lastName}"]`),
    cardsAtEnd: document.querySelectorAll('[data-testid="gallery-card"]').length,
  };
}
