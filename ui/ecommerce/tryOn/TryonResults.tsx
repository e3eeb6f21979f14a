// The try-on page's results: a folder batch as one row per photo (its drafts before the run, with a switch
// each), other runs as one card per picture with its regeneration, prompt editor and copy.
import { Button, Switch, Tag, Tooltip } from 'antd';
import { CardActions, ResultCard, ResultGrid } from '@kit/taskList/ResultCards';
import { useTryonSession } from './batchSession';
import { placeholderModel } from './tryonPlan';
import type { TryonTask } from './tryonState';
import type { TryonPage } from './useTryonPage';

const statusOf = (t: TryonTask) =>
  t.status === 'success'
    ? '完成'
    : t.status === 'failed'
      ? t.batchEnabled === false
        ? '已跳过'
        : '失败'
      : t.status === 'queued' || t.status === 'draft'
        ? '排队'
        : '生成中';

function BatchRows({ page, rows }: { page: TryonPage; rows: TryonTask[] }) {
  const { session, results, dialogs } = page;
  return (
    <div data-testid="tryon-batch-rows">
      {rows.map((t) => {
        const url = t.status === 'success' ? results.shownUrl(t) : t.productUrl || '';
        const waiting = t.status === 'queued' || t.status === 'running';
        return (
          <div
            key={t.id}
            data-testid="tryon-batch-row"
            data-status={t.status}
            style={{ display: 'flex', alignItems: 'center', gap: 8, padding: 4 }}
          >
            <div
              style={{
                width: 40,
                height: 40,
                background: '#f5f5f5',
                cursor: t.status === 'success' ? 'pointer' : undefined,
              }}
              onClick={() => t.status === 'success' && dialogs.setPreview(t)}
            >
              {url && <img src={url} alt="" style={{ width: 40, height: 40, objectFit: 'cover' }} />}
            </div>
            <div style={{ flex: 1, fontSize: 12 }}>{t.title}</div>
            <Tooltip
              title={
                t.batchEnabled === false
                  ? '此任务在本次批量提交时被跳过,可在批量任务列表中重新勾选后再次提交'
                  : t.status === 'failed'
                    ? t.error
                    : undefined
              }
            >
              <Tag>
                {t.status === 'draft'
                  ? session.enabled[t.title] === false
                    ? '已跳过'
                    : '排队'
                  : statusOf(t)}
              </Tag>
            </Tooltip>
            {t.status === 'failed' && t.batchEnabled !== false && (
              <Button size="small" onClick={() => void page.generation.regenerate(t)}>
                重新提交这一张
              </Button>
            )}
            <Tooltip
              title={session.enabled[t.title] === false ? '已关闭，下次提交时跳过' : '已开启，将提交此任务'}
            >
              <Switch
                size="small"
                checked={session.enabled[t.title] !== false}
                disabled={
                  session.running ||
                  t.status === 'success' ||
                  waiting ||
                  (t.batchEnabled === false && t.status !== 'draft')
                }
                onChange={(on) =>
                  useTryonSession
                    .getState()
                    .set({ enabled: { ...useTryonSession.getState().enabled, [t.title]: on } })
                }
              />
            </Tooltip>
          </div>
        );
      })}
    </div>
  );
}

/** The rows of a scanned folder before its run. */
function draftRows(page: TryonPage): TryonTask[] {
  return page.folder.scanned.map((item, k) => ({
    id: 'draft-' + k,
    title: item.name,
    modelImage: placeholderModel(),
    mode: page.st.mode,
    status: 'draft',
    prompt: '',
    modelIndex: 0,
    productIndex: k,
    sceneIndex: 0,
    sceneCount: 1,
    sceneVariantLabel: '',
    batch: true,
    productName: item.name,
    productUrl: item.url,
    batchEnabled: page.session.enabled[item.name] !== false,
  }));
}

function Cards({ page }: { page: TryonPage }) {
  const { st, results, dialogs } = page;
  return results.tasks.map((task) => {
    const url = results.shownUrl(task);
    return (
      <ResultCard
        key={task.id}
        testId="tryon-card"
        status={task.status}
        url={url}
        ratio={st.aspectRatio === 'auto' ? '3 / 4' : st.aspectRatio.replace(':', ' / ')}
        failure={task.error || '生成失败'}
        failureStyle={{ fontSize: 12, padding: 6 }}
        title={task.title}
        titleTestId="tryon-card-title"
        saved={!!task.savedPath}
        onOpen={() => url && dialogs.setPreview(task)}
        onMenu={(e) => results.openMenu(e, task)}
      >
        <CardActions
          onRegenerate={() => void page.generation.regenerate(task)}
          onEdit={() => dialogs.edit(task, task.prompt)}
          onCopy={() => results.copyPrompt(task)}
        />
      </ResultCard>
    );
  });
}

export function TryonResults({ page }: { page: TryonPage }) {
  const { tasks } = page.results;
  const previewRows =
    page.folderOn && page.folder.scanned.length > 0 && !page.session.running && !tasks.some((t) => t.batch);
  const batchList = tasks.some((t) => t.batch);
  return (
    <div data-testid="tryon-results">
      <div style={{ fontWeight: 600, marginBottom: 8 }}>生成结果</div>
      {previewRows ? (
        <BatchRows page={page} rows={draftRows(page)} />
      ) : batchList && page.folderOn ? (
        <BatchRows page={page} rows={tasks} />
      ) : (
        <ResultGrid
          count={tasks.length}
          empty="上传商品图后点击生成，结果会逐张显示在这里"
          columns="repeat(auto-fill, minmax(200px, 1fr))"
        >
          <Cards page={page} />
        </ResultGrid>
      )}
    </div>
  );
}
