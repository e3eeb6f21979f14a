// The registration's slider captcha: the challenge comes from the service, the page measures the drag and
// sends the offset; whether it fits is the service's decision.
import { useCallback, useRef, useState } from 'react';
import { getCaptcha, verifyCaptcha, type CaptchaReply } from '@core/service/api/auth';
import { serviceErrorText } from '@core/service/errors';

export const TRACK_WIDTH = 320;
export const TRACK_HEIGHT = 160;
export const PIECE_SIZE = 50;
export const MAX_OFFSET = TRACK_WIDTH - PIECE_SIZE;

export interface CaptchaState {
  challenge: CaptchaReply | null;
  loading: boolean;
  error: string;
  passed: boolean;
  x: number;
  dragging: boolean;
  verifying: boolean;
}

const INITIAL: CaptchaState = {
  challenge: null,
  loading: false,
  error: '',
  passed: false,
  x: 0,
  dragging: false,
  verifying: false,
};

export const clampOffset = (x: number, trackWidth: number) =>
  Math.min(Math.max(x, 0), Math.max(0, trackWidth - PIECE_SIZE));

export interface SliderCaptcha extends CaptchaState {
  load(): Promise<void>;
  /** Starts a drag at an offset (already measured against the track). */
  press(x: number): void;
  move(x: number): void;
  /** Ends the drag and sends the offset. */
  release(): Promise<void>;
}

export function useSliderCaptcha(): SliderCaptcha {
  const [state, setState] = useState<CaptchaState>(INITIAL);
  const current = useRef(state);
  const update = useCallback((patch: Partial<CaptchaState>) => {
    current.current = { ...current.current, ...patch };
    setState(current.current);
  }, []);
  const generation = useRef(0);

  const load = useCallback(async () => {
    const mine = ++generation.current;
    update({ loading: true, error: '', passed: false, x: 0, dragging: false, verifying: false });
    try {
      const challenge = await getCaptcha();
      if (mine !== generation.current) return;
      update({ challenge, loading: false, passed: challenge?.whitelisted === true });
    } catch (e) {
      if (mine !== generation.current) return;
      update({
        challenge: null,
        loading: false,
        error: serviceErrorText(e, '加载滑块失败,请刷新页面重试', {
          validation: 'none',
          otherDetail: '加载滑块失败',
        }),
      });
    }
  }, [update]);

  const press = useCallback(
    (x: number) => {
      const s = current.current;
      if (s.passed || s.verifying || !s.challenge) return;
      update({ x, dragging: true });
    },
    [update],
  );

  const move = useCallback(
    (x: number) => {
      if (current.current.dragging) update({ x });
    },
    [update],
  );

  const release = useCallback(async () => {
    const s = current.current;
    if (!s.dragging) return;
    update({ dragging: false });
    if (!s.challenge || s.challenge.whitelisted) return;
    update({ verifying: true });
    try {
      await verifyCaptcha(s.challenge.captcha_key, Math.round(s.x));
      update({ passed: true, error: '', verifying: false });
    } catch (e) {
      console.warn('[Login] captcha verify failed:', e);
      update({
        passed: false,
        error: serviceErrorText(e, '滑块验证失败', { validation: 'none' }),
        x: 0,
        verifying: false,
      });
    }
  }, [update]);

  return { ...state, load, press, move, release };
}
