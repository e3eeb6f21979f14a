// The versions of a result to choose from: dots on its card, buttons in its preview.
import type { MouseEvent } from 'react';
import { Button } from 'antd';

/** A dot per version at the card's bottom, the current one blue (nothing for a single version). */
export function VersionDots({
  count,
  current,
  onSelect,
}: {
  count: number;
  current: number;
  onSelect: (index: number, e: MouseEvent) => void;
}) {
  if (count <= 1) return null;
  return (
    <div
      style={{
        position: 'absolute',
        bottom: 4,
        width: '100%',
        display: 'flex',
        justifyContent: 'center',
        gap: 4,
      }}
    >
      {Array.from({ length: count }, (_, i) => (
        <span
          key={i}
          role="button"
          aria-label={`版本 ${i + 1}`}
          onClick={(e) => onSelect(i, e)}
          style={{
            width: 8,
            height: 8,
            borderRadius: 4,
            background: i === current ? '#1677ff' : '#ccc',
          }}
        />
      ))}
    </div>
  );
}

/** "版本 N" buttons, the shown one primary (nothing for a single version). */
export function VersionButtons({
  count,
  shown,
  onSelect,
}: {
  count: number;
  shown: number;
  onSelect: (index: number) => void;
}) {
  if (count <= 1) return null;
  return (
    <div style={{ display: 'flex', gap: 6, marginTop: 8 }}>
      {Array.from({ length: count }, (_, i) => (
        <Button key={i} type={i === shown ? 'primary' : 'default'} onClick={() => onSelect(i)}>
          版本 {i + 1}
        </Button>
      ))}
    </div>
  );
}
