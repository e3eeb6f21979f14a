// The detail-set workbench behind "详情页-复刻" and "详情页-替换": product photos and reference pages in, a
// two-pass analysis (or quick replace on the replace page), one drawing per reference page, each saved into
// the configuration's gallery folder with its set file; regeneration, inpainting, history and saving again.
import { showToast } from '@core/tasks/taskToast';
import { SetPage } from '../sets/kit/SetPage';
import { useSetPage } from '../sets/kit/useSetPage';
import { buildGuide, type DetailSetConfig } from './config';
import { useWorkbenchActions } from './useWorkbenchActions';
import { WorkbenchControls } from './WorkbenchControls';
import { workbenchProfile } from './workbenchPage';

export function DetailSetWorkbench({ config }: { config: DetailSetConfig }) {
  const page = useSetPage(workbenchProfile(config));
  const act = useWorkbenchActions(page, config);
  return (
    <SetPage
      page={page}
      testId="detail-set-page"
      rootProps={{ 'data-mode': config.mode, style: { padding: 12, minHeight: '150vh' } }}
      title={<h5 style={{ margin: 0, fontSize: 16 }}>{config.title}</h5>}
      onReset={act.fullReset}
      productsTitle={`商品图（${page.productImages.length}/8）`}
      secondTitle={`${config.referenceLabel}（${page.secondImages.length}/20）`}
      secondTestId="reference-images"
      errorTestId="analysis-error"
      onClearAll={act.clearAll}
      results={{
        title: config.resultTitle,
        ratio: page.aspectRatio === 'auto' ? '3:4' : page.aspectRatio,
        cardRatio: act.cardRatio,
        emptyText: '分析后会按参考详情页数量创建占位，生成结果显示在这里',
        onSaveToWorks: () => void act.saveToWorks(),
        onClear: act.clearTasks,
        onRegenerate: (t, p) => void act.regenerate(t, p),
        onInpaint: (t, url) => {
          if (!url) return void showToast('warning', '没有可用的图片');
          if (!page.rootPath || !page.engine.board.get().groupId) {
            console.warn('[detail-set] inpaint without a set', t.positionId);
            return void showToast(
              'error',
              '缺少套图上下文（尚未生成或未加载套图），已禁止局部重绘，避免产生散图',
            );
          }
          page.setInpaint({ task: t, url, path: t.versions[t.currentVersion]?.localPath ?? '' });
        },
      }}
      gallery={{ secondMessage: config.referenceAddedMessage, onSendBatch: act.addReferences }}
      guide={buildGuide(config)}
    >
      <WorkbenchControls page={page} act={act} config={config} />
    </SetPage>
  );
}
