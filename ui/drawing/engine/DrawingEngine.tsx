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
  const {
    selectedModel,
    setPendingSubmitValues,
    setEditImage,
    setPostImage,
    reasons,
    setReasons,
    maxView,
    setMaxView,
    galleryKey,
    message,
    root,
    shopName,
    balance,
    estimate,
    submitNow,
    reset,
    addRef,
  } = c;
  return (
    <>
      <EcommerceLayout
        title="绘图引擎"
        titleExtra={
          <Tooltip title="刷新页面并清空当前绘图引擎状态">
            <ReloadOutlined onClick={reset} />
          </Tooltip>
        }
        rootPath={root}
        hideMaterialsSection
        statusBar={
          <Space>
            <Badge count={'翎币: ' + balance} color={balance >= estimate ? 'green' : 'red'} />
            <Tag data-testid="de-estimate">{'预估消耗: ' + estimate}</Tag>
            <span>{shopName}</span>
          </Space>
        }
        operationPanel={<OperationPanel c={c} />}
        previewPanel={<PreviewPanel c={c} />}
        galleryPanel={
          <PageGallery
            reloadKey={galleryKey}
            rootPath={root}
            activeTab="gallery"
            currentFunctionDir={GALLERY_DIR}
            onSendToReference={(url) => {
              addRef(url, 'product');
              message.success('已添加到参考图');
            }}
            onEditImage={async (url) => {
              addRef(url, 'product');
              setEditImage(await normalizeToPersistableUrl(url, null, root, PAGE_KEY));
              message.success('已设置为修改图片');
            }}
            onSendToPostProcess={(url) => setPostImage(url)}
          />
        }
      />
      <PlatformRuleDialog
        reasons={reasons}
        onCancel={() => {
          setReasons(null);
          setPendingSubmitValues(null);
        }}
        onProceed={() => {
          setReasons(null);
          setPendingSubmitValues(null);
          void submitNow();
        }}
      />
      <Modal
        open={!!maxView}
        footer={null}
        width="90%"
        onCancel={() => setMaxView(null)}
        styles={{ body: { background: '#111' } }}
      >
        {maxView && <img src={maxView} alt="" style={{ width: '100%' }} />}
      </Modal>
      {getUiModel(selectedModel) ? null : null}
    </>
  );
}
