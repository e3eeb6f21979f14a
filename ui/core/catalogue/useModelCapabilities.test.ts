import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { beforeEach, describe, expect, it } from 'vitest';
import { useModelCapabilities } from './useModelCapabilities';
import { useStore } from '@core/session/store';

type Capabilities = ReturnType<typeof useModelCapabilities>;

/** Renders the hook once and answers what it returned. */
async function capabilitiesOf(modelName?: string): Promise<Capabilities> {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  let seen: Capabilities | undefined;
  function Probe() {
    seen = useModelCapabilities(modelName);
    return null;
  }
  const root = createRoot(document.createElement('div'));
  await act(async () => root.render(createElement(Probe)));
  await act(async () => root.unmount());
  return seen!;
}

const FLAGS = [
  'supportsText2img',
  'supportsImg2img',
  'supportsInpainting',
  'supportsOutpainting',
  'supportsControlNet',
  'supportsUpscale',
  'supportsVary',
  'supportsRemoveBg',
  'supportsVideo',
] as const;

beforeEach(() => {
  useStore.setState({
    capabilityMatrix: {
      'nano-banana-2': ['text2img', 'img2img'],
      'alias-tags': ['text_to_image', 'image_to_image', 'upscaler'],
      editor: ['inpainting', 'outpainting', 'controlnet', 'upscale', 'vary', 'removebg'],
      'video-a': ['img2video'],
      'video-b': ['text2video'],
      'video-c': ['text_to_video'],
    },
    modelConfigs: [{ id: 1001, model_name: 'nano-banana-2' }],
    systemModelConfigs: [{ id: 1101, model_name: 'video-a' }],
    selectedDrawingModel: '',
  });
});

describe('useModelCapabilities', () => {
  it.each([
    ['nano-banana-2', ['supportsText2img', 'supportsImg2img']],
    // Tags are compared exactly: aliases of the vocabulary do not count here.
    ['alias-tags', []],
    [
      'editor',
      [
        'supportsInpainting',
        'supportsOutpainting',
        'supportsControlNet',
        'supportsUpscale',
        'supportsVary',
        'supportsRemoveBg',
      ],
    ],
    ['video-a', ['supportsVideo']],
    ['video-b', ['supportsVideo']],
    ['video-c', []],
    ['unknown-model', []],
  ])('%s', async (model, want) => {
    const caps = await capabilitiesOf(model);
    expect(FLAGS.filter((f) => caps[f])).toEqual(want);
    expect(caps.capabilities).toEqual(useStore.getState().capabilityMatrix[model] ?? []);
    expect(caps.checkCapabilities(['text2img', 'img2video'])).toEqual({
      text2img: caps.supports('text2img'),
      img2video: caps.checkCapability('img2video'),
    });
  });

  it.each([
    ['the id of a catalogue model', '1001', 'nano-banana-2', true],
    ['the id of a model only the system list has', '1101', 'video-a', false],
    ['a model name stored as the choice', 'nano-banana-2', 'nano-banana-2', true],
    ['an id nobody lists', '4242', '4242', false],
  ])('without a name it tests the selected drawing model: %s', async (_n, selected, key, text2img) => {
    useStore.setState({ selectedDrawingModel: selected });
    const caps = await capabilitiesOf();
    expect(caps.modelName).toBe(key);
    expect(caps.supportsText2img).toBe(text2img);
  });
});
