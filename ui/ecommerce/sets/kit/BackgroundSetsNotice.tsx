// The notice of a set page whose earlier sets (started before a reload) are still being finished: the page
// itself starts empty, so the notice is what tells the seller that those sets are running and are saved
// into the gallery folder without a second press of the button.
import { useSyncExternalStore } from 'react';
import { Alert } from 'antd';
import type { BackgroundSets } from '../setEngine';

export function backgroundSetText(title: string, done: number, total: number): string {
  const name = title ? `「${title}」` : '';
  return `上次未完成的套图${name}仍在后台生成：已完成 ${done}/${total} 张，结果会自动保存到图库，无需重新生成`;
}

export function BackgroundSetsNotice({ background }: { background: BackgroundSets }) {
  const sets = useSyncExternalStore(background.subscribe, background.get, background.get);
  if (sets.length === 0) return null;
  return (
    <div role="status" data-testid="background-sets" style={{ marginBottom: 12 }}>
      {sets.map((s) => (
        <Alert key={s.groupId} type="info" showIcon message={backgroundSetText(s.title, s.done, s.total)} />
      ))}
    </div>
  );
}
