// Class names of the sign-in page's style sheet (authPage.css).
import './authPage.css';

export const authPageStyles = {
  container: 'amq-auth-container',
  card: 'amq-auth-card',
  captchaBox: 'amq-auth-captcha-box',
  captchaTrack: 'amq-auth-captcha-track',
  sliderRail: 'amq-auth-slider-rail',
  sliderKnob: 'amq-auth-slider-knob',
  sliderHint: 'amq-auth-slider-hint',
  fitPlaceholder: 'amq-auth-fit-placeholder',
} as const;
