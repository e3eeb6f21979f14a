// The slider captcha's view: the puzzle picture with its piece, and the rail the user drags along.
import {
  useEffect,
  useRef,
  type MouseEvent as ReactMouseEvent,
  type TouchEvent as ReactTouchEvent,
} from 'react';
import { authPageStyles as css } from './authPageStyles';
import {
  MAX_OFFSET,
  PIECE_SIZE,
  TRACK_HEIGHT,
  TRACK_WIDTH,
  clampOffset,
  type SliderCaptcha,
} from './useSliderCaptcha';

function knobLook(c: SliderCaptcha): { color: string; mark: string } {
  if (c.passed) return { color: '#52c41a', mark: '✓' };
  if (c.verifying) return { color: '#faad14', mark: '...' };
  return { color: '#1890ff', mark: '➤' };
}

function hintText(c: SliderCaptcha): string {
  if (c.passed) return '已通过验证';
  if (c.verifying) return '验证中...';
  if (c.error) return c.error;
  return '拖动滑块完成拼图';
}

export function SliderCaptchaView({ captcha }: { captcha: SliderCaptcha }) {
  const trackRef = useRef<HTMLDivElement>(null);
  const { press, move, release, dragging } = captcha;

  const offsetAt = (clientX: number): number => {
    const rect = trackRef.current?.getBoundingClientRect();
    const left = rect?.left ?? 0;
    const width = rect && rect.width > 0 ? rect.width : TRACK_WIDTH;
    return clampOffset(clientX - left, width);
  };
  const offsetRef = useRef(offsetAt);
  useEffect(() => {
    offsetRef.current = offsetAt;
  });

  useEffect(() => {
    if (!dragging) return;
    const onMouseMove = (e: MouseEvent) => move(offsetRef.current(e.clientX));
    const onTouchMove = (e: TouchEvent) => {
      if (e.touches.length > 0) move(offsetRef.current(e.touches[0].clientX));
    };
    const onUp = () => void release();
    window.addEventListener('mousemove', onMouseMove);
    window.addEventListener('touchmove', onTouchMove);
    window.addEventListener('mouseup', onUp);
    window.addEventListener('touchend', onUp);
    return () => {
      window.removeEventListener('mousemove', onMouseMove);
      window.removeEventListener('touchmove', onTouchMove);
      window.removeEventListener('mouseup', onUp);
      window.removeEventListener('touchend', onUp);
    };
  }, [dragging, move, release]);

  if (captcha.loading) return <div className={css.captchaBox}>加载中...</div>;
  if (captcha.challenge?.whitelisted) {
    return (
      <div className={css.captchaBox} data-testid="captcha-whitelisted">
        <span style={{ color: '#52c41a' }}>✓ 已通过环境校验</span>
      </div>
    );
  }
  if (!captcha.challenge) {
    if (!captcha.error) return <div className={css.captchaBox} />;
    return (
      <div className={css.captchaBox}>
        <span style={{ color: '#ff4d4f' }}>{captcha.error}</span>
        <a onClick={() => void captcha.load()}>重试</a>
      </div>
    );
  }

  const { challenge, x, passed, verifying } = captcha;
  const knob = knobLook(captcha);
  const onMouseDown = (e: ReactMouseEvent) => {
    if (passed) return;
    e.preventDefault();
    press(offsetAt(e.clientX));
  };
  const onTouchStart = (e: ReactTouchEvent) => {
    if (passed || e.touches.length === 0) return;
    press(offsetAt(e.touches[0].clientX));
  };
  const cursor = passed ? 'default' : dragging ? 'grabbing' : 'grab';
  const noDrag = { draggable: false, onDragStart: (e: { preventDefault(): void }) => e.preventDefault() };

  return (
    <div data-testid="slider-captcha">
      <div ref={trackRef} className={css.captchaTrack} style={{ cursor }}>
        <img
          src={challenge.background}
          alt=""
          width={TRACK_WIDTH}
          height={TRACK_HEIGHT}
          style={{ display: 'block', width: TRACK_WIDTH, height: TRACK_HEIGHT, userSelect: 'none' }}
          {...noDrag}
        />
        <img
          data-testid="captcha-piece"
          src={challenge.slider}
          alt=""
          width={PIECE_SIZE}
          height={PIECE_SIZE}
          style={{
            position: 'absolute',
            left: x,
            top: challenge.y ?? 0,
            width: PIECE_SIZE,
            height: PIECE_SIZE,
            opacity: verifying ? 0.6 : 1,
            userSelect: 'none',
            pointerEvents: 'none',
          }}
          {...noDrag}
        />
      </div>
      <div
        data-testid="captcha-rail"
        className={css.sliderRail}
        style={{ cursor }}
        onMouseDown={onMouseDown}
        onTouchStart={onTouchStart}
      >
        <span className={css.sliderHint}>{hintText(captcha)}</span>
        <span
          className={css.sliderKnob}
          style={{ left: `${(x / MAX_OFFSET) * 100}%`, background: knob.color }}
        >
          {knob.mark}
        </span>
      </div>
      {captcha.error && !passed && (
        <div style={{ marginTop: 6, fontSize: 12 }}>
          <span style={{ color: '#ff4d4f', marginRight: 8 }}>{captcha.error}</span>
          <a onClick={() => void captcha.load()}>换一张</a>
        </div>
      )}
      {!captcha.error && !passed && (
        <div style={{ marginTop: 6, fontSize: 12, textAlign: 'right' }}>
          <a onClick={() => void captcha.load()}>换一张</a>
        </div>
      )}
    </div>
  );
}
