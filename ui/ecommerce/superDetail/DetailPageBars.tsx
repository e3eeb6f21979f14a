// The super detail page's title row (version, progress, the shown set, reset and help) and the bar below the
// grid (restore sign, counts, save to works, the task centre, saved sets and clearing the results).
import { Badge, Button, Tag } from 'antd';
import { SetPageHeader } from '../sets/kit/SetPageFrame';
import { isBusy, type SuitePosition } from './SetGrid';

const counts = (positions: SuitePosition[]) => ({
  ok: positions.filter((p) => p.status === 'success').length,
  failed: positions.filter((p) => p.status === 'failed').length,
  running: positions.filter(isBusy).length,
  allDone: positions.every((p) => !isBusy(p)),
});

export function DetailTitleRow(props: {
  positions: SuitePosition[];
  generating: boolean;
  groupId: string | null;
  onReset: () => void;
  onHelp: () => void;
}) {
  const { positions, groupId } = props;
  const { ok, allDone } = counts(positions);
  return (
    <div style={{ marginBottom: 8 }}>
      <SetPageHeader
        title={
          <>
            <h3 style={{ margin: 0 }}>AI 详情页生成引擎</h3>
            <Tag>v2.0</Tag>
            {positions.length > 0 ? (
              <Badge
                data-testid="progress-badge"
                status={allDone ? 'success' : 'processing'}
                text={`${ok}/${positions.length}`}
              />
            ) : null}
            {props.generating ? <Badge status="processing" text="提交中..." /> : null}
            {groupId ? <Tag data-testid="group-tag">#{groupId.slice(-8)}</Tag> : null}
          </>
        }
        resetLabel="刷新页面（F5）"
        helpLabel="使用帮助"
        onReset={props.onReset}
        onHelp={props.onHelp}
      />
    </div>
  );
}

export function DetailBottomBar(props: {
  positions: SuitePosition[];
  restored: boolean;
  generating: boolean;
  saving: boolean;
  onSave: () => void;
  onHistory: () => void;
  onClear: () => void;
}) {
  const { positions } = props;
  if (positions.length === 0)
    return (
      <div style={{ marginTop: 8 }}>
        <Button size="small" onClick={props.onHistory}>
          加载历史套图
        </Button>
      </div>
    );
  const { ok, failed, running, allDone } = counts(positions);
  return (
    <div data-testid="bottom-bar" style={{ display: 'flex', alignItems: 'center', gap: 8, marginTop: 8 }}>
      {props.restored ? <Tag color="blue">恢复任务中</Tag> : null}
      <span data-testid="bottom-counts">
        成功: {ok} / 失败: {failed} / 进行中: {running}
      </span>
      <Button size="small" disabled={ok === 0} loading={props.saving} onClick={props.onSave}>
        保存到作品库
      </Button>
      <Button size="small" onClick={() => window.location.assign('/tasks')}>
        前往任务中心
      </Button>
      <Button size="small" onClick={props.onHistory}>
        加载历史套图
      </Button>
      <Button size="small" disabled={!allDone || props.generating} onClick={props.onClear}>
        清空结果
      </Button>
    </div>
  );
}
