// One of the try-on page's picture lists as a grid: its limit, its refusal of files that are no pictures
// and its staging of a chosen file.
import { ImageGrid, onlyImages } from '@kit/controls/ImageGrid';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import type { TryonImage } from './tryonState';
import { roleWord, type TryonPictures } from './useTryonPictures';

export function TryonPictureGrid({ pictures, role }: { pictures: TryonPictures; role: TryonImage['role'] }) {
  const max = pictures.maxOf(role);
  return (
    <div data-testid={'tryon-' + role}>
      <ImageGrid
        images={pictures.listOf(role).map((i) => i.url)}
        max={max}
        onTooMany={() => message.warning(roleWord(role) + '最多 ' + max + ' 张')}
        refusal={onlyImages('只能上传图片文件')}
        addText="点击或拖拽上传"
        prepare={(f) => pictures.prepare(f, role)}
        onChange={(urls, change) => pictures.change(role, urls, change)}
      />
    </div>
  );
}
