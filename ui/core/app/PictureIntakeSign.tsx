// The shell's busy sign while a picture is being taken in (a large photo can take seconds to be drawn
// upright and encoded). It shows only once an intake has lasted a moment, so that small pictures, taken at
// once, do not make it flicker.
import { useEffect, useState } from 'react';
import { Spin } from 'antd';
import { usePictureIntakeBusy } from '@core/image/pictureIntake';
import { TOP_CENTRE } from './topCentre';

export const PICTURE_INTAKE_SIGN_DELAY_MS = 300;
export const PICTURE_INTAKE_TEXT = '图片处理中，请稍候…';

export function PictureIntakeSign() {
  const busy = usePictureIntakeBusy();
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!busy) return;
    const timer = setTimeout(() => setShown(true), PICTURE_INTAKE_SIGN_DELAY_MS);
    return () => {
      clearTimeout(timer);
      setShown(false);
    };
  }, [busy]);
  if (!busy || !shown) return null;
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="picture-intake-busy"
      style={{
        ...TOP_CENTRE,
        padding: '6px 16px',
        borderRadius: 16,
        background: 'rgba(0, 0, 0, 0.72)',
        color: '#fff',
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        pointerEvents: 'none',
      }}
    >
      <Spin size="small" />
      {PICTURE_INTAKE_TEXT}
    </div>
  );
}
