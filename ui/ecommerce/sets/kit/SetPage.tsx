// The frame of a set page on its `useSetPage` state: the left column (title row, the two picture lists, the
// model choosers, the page's own controls, the error line and "清空所有"), the results on the right with the
// notice of sets finished in the background, and below them the shop gallery and the page's dialogs.
import type { ReactNode } from 'react';
import { BackgroundSetsNotice } from './BackgroundSetsNotice';
import { ImageGrid } from '@kit/controls/ImageGrid';
import { SetModelSelects } from './SetControls';
import { HelpDialog, HistoryDialog, PointsDialog } from './SetDialogs';
import { SetGallery, SetInpaintDialog, SetPageHeader, galleryTarget } from './SetPageFrame';
import { SetResults, type SetResultsProps } from './SetResults';
import { resultEdits } from './pageHelpers';
import type { SetPageCore } from './useSetPage';
import type { SetPositionTask } from '../setEngine';

export interface SetPageProps<Own> {
  page: SetPageCore<Own>;
  testId: string;
  /** Other attributes and style of the page's outer element. */
  rootProps?: Record<string, unknown>;
  title: ReactNode;
  resetLabel?: string;
  onReset: () => void;
  /** The titles of the two picture lists, and what follows a change of the second. */
  productsTitle: string;
  secondTitle: string;
  secondTestId: string;
  onSecondImages?: (images: string[]) => void;
  /** The page's own controls, between the model choosers and the error line. */
  children: ReactNode;
  errorTestId?: string;
  onClearAll: () => void;
  /** Shown above the results. */
  aboveResults?: ReactNode;
  results: Pick<SetResultsProps, 'title' | 'ratio' | 'cardRatio' | 'emptyText' | 'onClear'> & {
    onSaveToWorks: () => void;
    onRegenerate: (task: SetPositionTask, prompt?: string) => void;
    onInpaint: (task: SetPositionTask, url: string) => void;
  };
  gallery: {
    testId?: string;
    lockedTab?: boolean;
    secondMessage: string;
    onSendBatch?: (urls: string[]) => void;
  };
  guide: string;
  stayOpenAfterSave?: boolean;
  /** After the dialogs. */
  footer?: ReactNode;
}

export function SetPage<Own>(props: SetPageProps<Own>) {
  const { page, results, gallery } = props;
  const { engine, rootPath, models, history } = page;
  const [max1, max2] = page.profile.maxImages;
  return (
    <div data-testid={props.testId} style={{ padding: 12 }} {...props.rootProps}>
      <div style={{ display: 'flex', gap: 12, alignItems: 'flex-start' }}>
        <div style={{ width: '33%', minWidth: 320, display: 'flex', flexDirection: 'column', gap: 8 }}>
          <SetPageHeader
            title={props.title}
            resetLabel={props.resetLabel}
            onReset={props.onReset}
            onHelp={() => page.setHelpOpen(true)}
          />
          <ImageGrid
            testId="product-images"
            fit="contain"
            title={props.productsTitle}
            images={page.productImages}
            max={max1}
            prepare={page.prepareImage}
            onChange={page.setProductImages}
          />
          <ImageGrid
            testId={props.secondTestId}
            fit="contain"
            title={props.secondTitle}
            images={page.secondImages}
            max={max2}
            prepare={page.prepareImage}
            onChange={props.onSecondImages ?? page.setSecondImages}
          />
          <SetModelSelects
            llmOptions={models.llmOptions}
            llmModel={models.llmModel}
            onLlmModel={models.setLlmModel}
            drawOptions={models.drawOptions}
            drawModel={models.drawModel}
            onDrawModel={models.setDrawModel}
          />
          {props.children}
          {page.error ? (
            <div data-testid={props.errorTestId} style={{ color: '#ff4d4f' }}>
              {page.error}
            </div>
          ) : null}
          <a onClick={props.onClearAll}>清空所有</a>
        </div>
        <div style={{ flex: 1, minWidth: 0 }}>
          <BackgroundSetsNotice background={engine.background} />
          {props.aboveResults}
          <SetResults
            {...results}
            tasks={page.tasks}
            displayUrls={page.displayUrls}
            saving={page.board.saving}
            onLoadHistory={() => void history.open()}
            {...resultEdits(engine.board)}
            promptFromFile={page.promptFromFile}
          />
        </div>
      </div>
      <SetGallery
        rootPath={rootPath}
        galleryDir={page.profile.galleryDir}
        testId={gallery.testId}
        lockedTab={gallery.lockedTab}
        products={galleryTarget(page.productImages, page.setProductImages, max1, '已添加到商品图')}
        references={galleryTarget(page.secondImages, page.setSecondImages, max2, gallery.secondMessage)}
        onSendBatch={gallery.onSendBatch}
      />
      <HistoryDialog
        {...history.dialog}
        onLoad={(e) =>
          void page.loadSet(e.folder, e.id, page.profile.history.listedTitles ? e.title : undefined)
        }
      />
      <HelpDialog open={page.helpOpen} guide={props.guide} onClose={() => page.setHelpOpen(false)} />
      <PointsDialog open={page.pointsOpen} onClose={() => page.setPointsOpen(false)} />
      <SetInpaintDialog
        target={page.inpaint}
        engine={engine}
        rootPath={rootPath}
        changeUrls={page.changeUrls}
        onClose={() => page.setInpaint(null)}
        stayOpenAfterSave={props.stayOpenAfterSave}
      />
      {props.footer}
    </div>
  );
}
