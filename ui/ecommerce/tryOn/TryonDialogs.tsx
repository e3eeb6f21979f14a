// The try-on page's dialogs: the result list's (card menu, large view, prompt editor, help laid out line by
// line), the balance that a run lacks, and the confirmation of a folder batch with its price.
import { Button, Modal } from 'antd';
import { ResultDialogs } from '@kit/taskList/ResultDialogs';
import { TRYON_HELP_TEXT } from './tryonHelp';
import type { TryonPage } from './useTryonPage';

/** The help: "# " a title, "## " a subtitle, "- " a list item, an empty line a break. */
const helpBody = TRYON_HELP_TEXT.split('\n').map((line, i) =>
  line.startsWith('# ') ? (
    <h3 key={i}>{line.slice(2)}</h3>
  ) : line.startsWith('## ') ? (
    <h4 key={i}>{line.slice(3)}</h4>
  ) : line.startsWith('- ') ? (
    <li key={i}>{line.slice(2)}</li>
  ) : line.trim() === '' ? (
    <br key={i} />
  ) : (
    <p key={i}>{line}</p>
  ),
);

export function TryonDialogs({ page }: { page: TryonPage }) {
  const { counts, batch, dialogs, results } = page;
  const { balanceDialog, generateCost, enabledItems } = counts;
  return (
    <>
      <ResultDialogs
        dialogs={dialogs}
        previewOf={(t) => ({ title: t.title || '查看大图', url: results.shownUrl(t) })}
        editTitle={dialogs.editing?.task.title ?? ''}
        editPlaceholder={null}
        onRegenerate={page.generation.regenerateEdited}
        helpWidth={620}
        helpBody={helpBody}
      />
      <Modal
        open={balanceDialog !== null}
        title="翎币不足"
        onCancel={counts.closeBalance}
        footer={
          <Button type="primary" onClick={counts.closeBalance}>
            我知道了
          </Button>
        }
      >
        <div data-testid="tryon-balance">
          {balanceDialog?.need !== undefined && <p>{'本次需要 ' + balanceDialog.need + ' 翎币'}</p>}
          <p>
            {'当前可用 ' + counts.balance + ' 翎币'}
            {counts.resourcePack > 0 ? '（其中资源包 ' + counts.resourcePack + '）' : ''}
          </p>
          <p>请前往「账户充值」补充额度后重试</p>
        </div>
      </Modal>
      <Modal
        open={batch.confirmBatch}
        title={'批量提交 ' + enabledItems.length + ' 张商品图'}
        okText="开始批量"
        cancelText="取消"
        onOk={() => void batch.runBatch()}
        onCancel={() => batch.setConfirmBatch(false)}
      >
        <p>
          {generateCost.total > 0
            ? '预计消耗 ' +
              generateCost.total +
              ' 翎币（' +
              Math.round(generateCost.total / Math.max(1, enabledItems.length)) +
              ' 翎币/张 × ' +
              enabledItems.length +
              ' 张）'
            : '本模型无法预估翎币，按实际扣费为准'}
        </p>
        <p>
          提交约需几分钟，期间可切页但不要关闭客户端；已提交的任务关闭后仍会继续执行，未提交的部分不补提。
        </p>
      </Modal>
    </>
  );
}
