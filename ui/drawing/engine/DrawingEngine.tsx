// The administrators' page "绘图引擎" ("/drawing-engine"): raw drawing parameters (mode, model, one size or
// several batch sizes, sampler parameters, negative prompt, references, a repaint mask, outpaint margins),
// one task per image asked, a list of the last 50 submissions waited for and saved into the page's gallery
// folder, and the prompt aids around the prompt.
// The state and effects are useDrawingEngine's (hooks of one concern each), the view the two panels'.
import { Badge, Modal, Space, Tag, Tooltip } from 'antd';
import { ReloadOutlined } from '@ant-design/icons';
import { getUiModel } from '@core/catalogue/models-config';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { EcommerceLayout } from '@kit/layout';
import { PageGallery } from '../shared/PageGallery';
import { OperationPanel } from './OperationPanel';
import { PlatformRuleDialog } from './PlatformRuleDialog';
import { PreviewPanel } from './PreviewPanel';
import { GALLERY_DIR, PAGE_KEY } from './engineModel';
import { useDrawingEngine } from './useDrawingEngine';

export default function DrawingEngine() {
  const c = useDrawingEngine();
  return (
    <>
      <EcommerceLayout
        title="绘图引擎"
        titleExtra={
          <Tooltip title="刷新页面并清空当前绘图引擎状态">
            <ReloadOutlined onClick={c.reset} />
          </Tooltip>
        }
        rootPath={c.root}
        hideMaterialsSection
        statusBar={
          <Space>
            <Badge count={'翎币: ' + c.balance} color={c.balance >= c.estimate ? 'green' : 'red'} />
            <Tag data-testid="de-estimate">{'预估消耗: ' + c.estimate}</Tag>
            <span>{c.shopName}</span>
          </Space>
        }
        operationPanel={<OperationPanel c={c} />}
        previewPanel={<PreviewPanel c={c} />}
        galleryPanel={
          <PageGallery
            reloadKey={c.galleryKey}
            rootPath={c.root}
            activeTab="gallery"
            currentFunctionDir={GALLERY_DIR}
            onSendToReference={(url) => {
              c.addRef(url, 'product');
              c.message.success('已添加到参考图');
            }}
            onEditImage={async (url) => {
              c.addRef(url, 'product');
              c.setEditImage(await normalizeToPersistableUrl(url, null, c.root, PAGE_KEY));
              c.message.success('已设置为修改图片');
            }}
            onSendToPostProcess={(url) => c.setPostImage(url)}
          />
        }
      />
      <PlatformRuleDialog
        reasons={c.reasons}
        onCancel={() => {
          c.setReasons(null);
          c.setPendingSubmitValues(null);
        }}
        onProceed={() => {
          c.setReasons(null);
          c.setPendingSubmitValues(null);
          void c.submitNow();
        }}
      />
      <Modal
        open={!!c.maxView}
        footer={null}
        width="90%"
        onCancel={() => c.setMaxView(null)}
        styles={{ body: { background: '#111' } }}
      >
        {c.maxView && <img src={c.maxView} alt="" style={{ width: '100%' }} />}
      </Modal>
      {getUiModel(c.selectedModel) ? null : null}
    </>
  );
}
