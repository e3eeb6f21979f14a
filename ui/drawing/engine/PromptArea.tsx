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
  const mention = c.mention;
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <ReferenceImageStrip references={c.references} onChange={c.setReferences} max={15} />
      <div style={{ position: 'relative' }}>
        <Input.TextArea
          data-testid="de-prompt"
          rows={4}
          value={c.prompt}
          placeholder="输入提示词（输入 @ 引用参考图）"
          onChange={(e) => c.onPrompt(e.target.value, e.target.selectionStart ?? e.target.value.length)}
          onKeyDown={(e) => e.key === 'Escape' && c.setMention(null)}
          onBlur={() => c.setMention(null)}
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
              {c.references.map((r, i) => (
                <div
                  key={r.id}
                  onMouseDown={(e) => {
                    e.preventDefault();
                    const out = insertMention(c.prompt, mention, i + 1);
                    c.setPrompt(out.text);
                    c.lastPromptRef.current = out.text;
                    c.setMention(null);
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
      {checkForbiddenWords(c.prompt).violations.length > 0 && (
        <Alert
          type="warning"
          message={'检测到违规词：' + checkForbiddenWords(c.prompt).violations.join('、')}
        />
      )}
      <PromptEnhancePanel
        modelId={c.modelName}
        prompt={c.prompt}
        onPromptChange={c.setPrompt}
        onNegativeChange={c.setNegativePrompt}
      />
      <Space>
        <Button loading={c.polishing} disabled={!c.prompt.trim()} onClick={() => void c.creativePolish()}>
          创意拓展
        </Button>
        <Button type="primary" data-testid="de-submit" loading={c.busy} onClick={() => void c.submit()}>
          {c.submitLabel}
        </Button>
      </Space>
      {c.drawingMode === 'inpaint' && c.firstRef && (
        <Card
          size="small"
          title="蒙版绘制"
          extra={
            <Space>
              <Button
                size="small"
                type={c.inpaintMode === 'brush' ? 'primary' : 'default'}
                onClick={() => c.setInpaintMode('brush')}
              >
                画笔
              </Button>
              <Button
                size="small"
                type={c.inpaintMode === 'rect' ? 'primary' : 'default'}
                onClick={() => c.setInpaintMode('rect')}
              >
                框选
              </Button>
              <Button
                size="small"
                onClick={() => {
                  c.mask.current?.clear();
                  sessionStore.remove(MASK_IMAGE_KEY);
                  c.message.success('已清除蒙版');
                }}
              >
                清除
              </Button>
            </Space>
          }
        >
          {c.inpaintMode === 'brush' && (
            <div>
              {'画笔: ' + c.brushSize + 'px'}
              <Slider min={5} max={100} value={c.brushSize} onChange={(v) => c.setBrushSize(v as number)} />
            </div>
          )}
          <MaskPad
            imageUrl={c.firstRef}
            tool={c.inpaintMode}
            brushSize={c.brushSize}
            handleRef={c.mask}
            maxHeight={400}
          />
          <div style={{ color: '#999' }}>
            {c.inpaintMode === 'brush' ? '在图片上涂抹白色标记需要重绘的区域' : '拖动鼠标框选需要重绘的区域'}
          </div>
        </Card>
      )}
    </Space>
  );
}
