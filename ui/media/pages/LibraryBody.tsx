// What the three library pages show below their title: the hint naming the page's folder, and the gallery
// panel full-size, locked to the page's tab, with the hand-overs to the drawing page.
import { Typography } from 'antd';
import { GlobalGalleryPanel } from '../gallery/GlobalGalleryPanel';
import type { PanelTab } from '../gallery/panelModel';
import { useDrawingHandOvers } from './drawingHandOvers';

export const PAGE_HINT_TAIL = '）· 双击文件夹进入子目录，拖拽图片到文件夹移动，空白处右键导入/添加文件夹';

export function LibraryBody(props: {
  /** The hint's opening words. */
  lead: string;
  /** The page's folder, named in the hint while a shop folder is open. */
  folder: string;
  hasRoot: boolean;
  tab: PanelTab;
  functionDir?: string;
}) {
  const handOvers = useDrawingHandOvers();
  return (
    <>
      <Typography.Paragraph type="secondary">
        {props.lead}（{props.hasRoot ? props.folder : '请先选择店铺'}
        {PAGE_HINT_TAIL}
      </Typography.Paragraph>
      <GlobalGalleryPanel
        activeTab={props.tab}
        lockedTab={props.tab}
        {...(props.functionDir ? { currentFunctionDir: props.functionDir } : {})}
        height="calc(100vh - 260px)"
        {...handOvers}
      />
    </>
  );
}
