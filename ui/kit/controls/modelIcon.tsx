// Brand icons of models: a square mark per icon type (the interface's own logo image, an emoji or a letter
// badge), chosen from the catalogue's icon type or, without one, from words in the model name.
import type { CSSProperties, ReactElement } from 'react';
import modelLogo from './assets/modelLogo.svg';

export type ModelIconType =
  | 'openai'
  | 'chatgpt'
  | 'banana'
  | 'seedream'
  | 'gemini'
  | 'google'
  | 'memefast_gemini'
  | 'sora'
  | 'voe'
  | 'video'
  | 'grok'
  | 'deepseek'
  | 'tts'
  | 'voice_clone'
  | 'suno'
  | 'minimax'
  | 'minimax_h3'
  | 'seedance'
  | 'gray_openai'
  | 'gray_banana'
  | 'default';

type Mark =
  | { kind: 'logo'; alt: string; grey?: boolean }
  | { kind: 'emoji'; char: string; grey?: boolean }
  | { kind: 'letter'; letter: string; color: string; title: string }
  | { kind: 'default' };

const letter = (l: string, color: string, title: string): Mark => ({
  kind: 'letter',
  letter: l,
  color,
  title,
});

export const MODEL_ICONS: Readonly<Record<ModelIconType, Mark>> = Object.freeze({
  openai: { kind: 'logo', alt: 'OpenAI' },
  chatgpt: { kind: 'logo', alt: 'GPT' },
  banana: { kind: 'emoji', char: '🍌' },
  seedream: { kind: 'emoji', char: '🎨' },
  gemini: letter('G', '#ea4335', 'Gemini'),
  google: letter('G', '#ea4335', 'Gemini'),
  memefast_gemini: letter('G', '#111111', '魔因 Gemini'),
  sora: letter('S', '#111827', 'Sora'),
  voe: letter('V', '#7c3aed', 'VOE'),
  video: letter('V', '#7c3aed', 'VOE'),
  grok: letter('X', '#0f172a', 'Grok'),
  deepseek: letter('D', '#2563eb', 'DeepSeek'),
  tts: letter('T', '#0ea5e9', 'TTS'),
  voice_clone: letter('C', '#f97316', 'Voice Clone'),
  suno: letter('M', '#db2777', 'Suno Music'),
  minimax: letter('M', '#6c5ce7', 'MiniMax'),
  minimax_h3: letter('H', '#0d9488', 'MiniMax H3'),
  seedance: letter('S', '#0e7490', 'Seedance'),
  gray_openai: { kind: 'logo', alt: '', grey: true },
  gray_banana: { kind: 'emoji', char: '🍌', grey: true },
  default: { kind: 'default' },
});

// Name rules in the order they are tried; the first that matches decides.
const NAME_RULES: Array<[ModelIconType, (name: string) => boolean]> = [
  ['sora', (n) => n.includes('sora')],
  ['voe', (n) => n.includes('voe')],
  ['grok', (n) => n.includes('grok')],
  ['deepseek', (n) => n.includes('deepseek')],
  ['suno', (n) => n.includes('suno') || n.includes('music')],
  ['minimax', (n) => n.includes('minimax')],
  ['voice_clone', (n) => n.includes('voice-clone') || n.includes('voice_clone') || n.includes('clone')],
  ['tts', (n) => n.includes('tts') || n.includes('speech')],
  ['banana', (n) => n.includes('nano-banana')],
  ['openai', (n) => n.startsWith('gpt-') || n.includes('gpt-image')],
  ['gemini', (n) => n.includes('gemini') || n.includes('google')],
  ['seedream', (n) => n.includes('seedream') || n.includes('doubao-seed')],
];

const isIconType = (t: string): t is ModelIconType => Object.prototype.hasOwnProperty.call(MODEL_ICONS, t);

/** The icon type a model gets: its own type when that names an icon, else the first name rule that matches. */
export function modelIconType(modelName?: string | null, iconType?: string | null): ModelIconType {
  if (iconType && iconType !== 'none' && isIconType(iconType)) return iconType;
  const name = (modelName ?? '').toLowerCase();
  if (!name) return 'default';
  return NAME_RULES.find(([, test]) => test(name))?.[0] ?? 'default';
}

const GREY: CSSProperties = { filter: 'grayscale(1)', opacity: 0.6 };

function renderMark(type: ModelIconType, size: number): ReactElement {
  const mark = MODEL_ICONS[type];
  const box: CSSProperties = {
    width: size,
    height: size,
    display: 'inline-block',
    verticalAlign: 'middle',
    marginRight: 4,
    flexShrink: 0,
  };
  switch (mark.kind) {
    case 'logo':
      return (
        <img
          data-icon={type}
          src={modelLogo}
          alt={mark.alt}
          width={size}
          height={size}
          style={{ ...box, borderRadius: 2, ...(mark.grey ? GREY : {}) }}
        />
      );
    case 'emoji':
      return (
        <span
          data-icon={type}
          style={{
            ...box,
            fontSize: size,
            lineHeight: `${size}px`,
            textAlign: 'center',
            ...(mark.grey ? GREY : {}),
          }}
        >
          {mark.char}
        </span>
      );
    case 'letter':
      return (
        <span
          data-icon={type}
          title={mark.title}
          style={{
            ...box,
            display: 'inline-flex',
            alignItems: 'center',
            justifyContent: 'center',
            borderRadius: '50%',
            background: mark.color,
            color: '#fff',
            fontWeight: 700,
            fontFamily: 'Arial, Helvetica, sans-serif',
            fontSize: Math.max(10, Math.round(size * 0.72)),
            lineHeight: 1,
            boxShadow: '0 0 0 1px rgba(0,0,0,0.04)',
          }}
        >
          {mark.letter}
        </span>
      );
    default:
      return (
        <svg data-icon="default" width={size} height={size} viewBox="0 0 16 16" style={box} aria-hidden>
          <rect x="1" y="1" width="14" height="14" rx="3" fill="#d9d9d9" />
          <circle cx="5.5" cy="5.5" r="1.5" fill="#bbb" />
          <path d="M2.5 12.5 6.5 8l2.5 2.5L11 8.5l2.5 4" fill="none" stroke="#bbb" strokeWidth="1.2" />
        </svg>
      );
  }
}

/** The brand icon of a model, by icon type or model name; 16 px unless a size is given. */
export function getModelIcon(modelName?: string | null, iconType?: string | null, size = 16): ReactElement {
  return renderMark(modelIconType(modelName, iconType), size);
}
