// The drawing engine's prompt: the reference strip, the prompt with its "@" mention list, the forbidden-word
// warning, the prompt aids, the polish and submit buttons, and the repaint mask.
import { Alert, Button, Card, Input, Slider, Space } from 'antd';
import { sessionStore } from '@core/session/storage';
import { insertMention } from '../allPower/allPowerModel';
import { MaskPad } from '../mask/MaskPad';
import { checkForbiddenWords } from '@core/service/prompts';
import { PromptEnhancePanel, ReferenceImageStrip } from './PromptAids';
import { MASK_IMAGE_KEY } from './engineModel';
import type { EngineController } from './useDrawingEngine';

export function PromptArea({ c }: { c: EngineController }) {
  const {
    prompt,
    setPrompt,
    setNegativePrompt,
    drawingMode,
    inpaintMode,
    setInpaintMode,
    brushSize,
    setBrushSize,
    busy,
    polishing,
    mention,
    setMention,
    mask,
    lastPromptRef,
    message,
    references,
    setReferences,
    modelName,
    firstRef,
    submit,
    creativePolish,
    onPrompt,
    submitLabel,
  } = c;
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <ReferenceImageStrip references={references} onChange={setReferences} max={15} />
      <div style={{ position: 'relative' }}>
        <Input.TextArea
          data-testid="de-prompt"
          rows={4}
          value={prompt}
          placeholder="输入提示词（输入 @ 引用参考图）"
          onChange={(e) => onPrompt(e.target.value, e.target.selectionStart ?? e.target.value.length)}
          onKeyDown={(e) => e.key === 'Escape' && setMention(null)}
          onBlur={() => setMention(null)}
        />
        {mention !== null && (
          <div
            style={{
              position: 'absolute',
              bottom: '100%',
              left: 8,
              background: '#fff',
              boxShadow: '0 6px 16px rgba(0,0,0,.15)',
              padding: 6,
              zIndex: 20,
            }}
          >
            选择参考图：
            <Space>
              {references.map((r, i) => (
                <div
                  key={r.id}
                  onMouseDown={(e) => {
                    e.preventDefault();
                    const out = insertMention(prompt, mention, i + 1);
                    setPrompt(out.text);
                    lastPromptRef.current = out.text;
                    setMention(null);
                  }}
                  style={{ cursor: 'pointer', textAlign: 'center' }}
                >
                  <img src={r.url} alt="" style={{ width: 52, height: 52, objectFit: 'cover' }} />
                  <div>{'@' + (i + 1)}</div>
                </div>
              ))}
            </Space>
          </div>
        )}
      </div>
      {checkForbiddenWords(prompt).violations.length > 0 && (
        <Alert
          type="warning"
          message={'检测到违规词：' + checkForbiddenWords(prompt).violations.join('、')}
        />
      )}
      <PromptEnhancePanel
        modelId={modelName}
        prompt={prompt}
        onPromptChange={setPrompt}
        onNegativeChange={setNegativePrompt}
      />
      <Space>
        <Button loading={polishing} disabled={!prompt.trim()} onClick={() => void creativePolish()}>
          创意拓展
        </Button>
        <Button type="primary" data-testid="de-submit" loading={busy} onClick={() => void submit()}>
          {submitLabel}
        </Button>
      </Space>
      {drawingMode === 'inpaint' && firstRef && (
        <Card
          size="small"
          title="蒙版绘制"
          extra={
            <Space>
              <Button
                size="small"
                type={inpaintMode === 'brush' ? 'primary' : 'default'}
                onClick={() => setInpaintMode('brush')}
              >
                画笔
              </Button>
              <Button
                size="small"
                type={inpaintMode === 'rect' ? 'primary' : 'default'}
                onClick={() => setInpaintMode('rect')}
              >
                框选
              </Button>
              <Button
                size="small"
                onClick={() => {
                  mask.current?.clear();
                  sessionStore.remove(MASK_IMAGE_KEY);
                  message.success('已清除蒙版');
                }}
              >
                清除
              </Button>
            </Space>
          }
        >
          {inpaintMode === 'brush' && (
            <div>
              {'画笔: ' + brushSize + 'px'}
              <Slider min={5} max={100} value={brushSize} onChange={(v) => setBrushSize(v as number)} />
            </div>
          )}
          <MaskPad
            imageUrl={firstRef}
            tool={inpaintMode}
            brushSize={brushSize}
            handleRef={mask}
            maxHeight={400}
          />
          <div style={{ color: '#999' }}>
            {inpaintMode === 'brush' ? '在图片上涂抹白色标记需要重绘的区域' : '拖动鼠标框选需要重绘的区域'}
          </div>
        </Card>
      )}
    </Space>
  );
}
