// What a running folder batch shows: its bar, line and stop button, and the batch button's count. They
// alone follow the progress, so a submitted photo re-renders nothing else.
import { Button, Progress } from 'antd';
import { useTryonSession } from './batchSession';
import { progressLine } from './folderBatch';

/** The running batch's bar, line and stop button. */
export function BatchProgressBox({ onStop }: { onStop: () => void }) {
  const progress = useTryonSession((s) => s.progress);
  const running = useTryonSession((s) => s.running);
  const stopping = useTryonSession((s) => s.stopping);
  if (!running || !progress) return null;
  return (
    <div data-testid="tryon-progress" style={{ marginTop: 8 }}>
      <Progress
        percent={progress.total ? Math.round((progress.done / progress.total) * 100) : 0}
        size="small"
      />
      <div style={{ fontSize: 12 }}>
        {progress.phase === 'dna' ? '正在分析模特 DNA…' : progressLine(progress)}
      </div>
      <Button size="small" danger disabled={stopping} onClick={onStop}>
        停止
      </Button>
    </div>
  );
}

/** The batch button's text: "批量提交中 done/total" while a batch runs. */
export function BatchButtonLabel({ idle }: { idle: string }) {
  const progress = useTryonSession((s) => s.progress);
  const running = useTryonSession((s) => s.running);
  return <>{running && progress ? '批量提交中 ' + progress.done + '/' + progress.total : idle}</>;
}
