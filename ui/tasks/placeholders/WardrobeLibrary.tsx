// "服饰库": a browser over eight fixed demonstration items. Only the search filters the list; the category,
// colour, season and style chips are shown and can be chosen but change nothing. Nothing is uploaded or
// stored, and the upload button says so.
import { useState } from 'react';
import { App as AntApp, Button, Input, Space, Tag, Tooltip, Upload } from 'antd';
import { FilterOutlined, UploadOutlined } from '@ant-design/icons';
import { EcommerceLayout, type LayoutMaterialItem } from '@kit/layout';
import { ToolGallery } from '@kit/tools/ToolGallery';
import {
  WARDROBE_CATEGORIES,
  WARDROBE_COLOURS,
  WARDROBE_FOLDER,
  WARDROBE_ITEMS,
  WARDROBE_SEASONS,
  WARDROBE_STYLES,
  searchWardrobe,
  type Choice,
} from './placeholderModel';

export const NOT_UPLOADED_TEXT = '服饰库为演示功能，商品图片未上传';

const toggle = (set: string[], key: string) =>
  set.includes(key) ? set.filter((k) => k !== key) : [...set, key];

export default function WardrobeLibrary() {
  const { message } = AntApp.useApp();
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState('all');
  const [colours, setColours] = useState<string[]>([]);
  const [seasons, setSeasons] = useState<string[]>([]);
  const [styles, setStyles] = useState<string[]>([]);

  const shown = searchWardrobe(WARDROBE_ITEMS, search);
  const materials: LayoutMaterialItem[] = shown.map((i) => ({ id: i.id, name: i.name }));

  const chips = (table: readonly Choice[], chosen: string[], set: (v: string[]) => void) => (
    <Space wrap>
      {table.map((c) => (
        <Tag.CheckableTag
          key={c.key}
          checked={chosen.includes(c.key)}
          onChange={() => set(toggle(chosen, c.key))}
        >
          {c.label}
        </Tag.CheckableTag>
      ))}
    </Space>
  );

  const chosenTags = [
    ...colours.map((k) => {
      const c = WARDROBE_COLOURS.find((x) => x.key === k)!;
      return {
        key: 'c-' + k,
        label: c.label,
        colour: c.colour,
        remove: () => setColours(toggle(colours, k)),
      };
    }),
    ...seasons.map((k) => ({
      key: 's-' + k,
      label: WARDROBE_SEASONS.find((x) => x.key === k)!.label,
      colour: undefined,
      remove: () => setSeasons(toggle(seasons, k)),
    })),
    ...styles.map((k) => ({
      key: 'y-' + k,
      label: WARDROBE_STYLES.find((x) => x.key === k)!.label,
      colour: undefined,
      remove: () => setStyles(toggle(styles, k)),
    })),
  ];

  const operation = (
    <Space orientation="vertical" style={{ width: '100%' }} size={12}>
      <Input.Search
        data-testid="wardrobe-search"
        placeholder="搜索服饰名称"
        allowClear
        value={search}
        onChange={(e) => setSearch(e.target.value)}
        onSearch={setSearch}
      />
      <div>
        <b>商品分类</b>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(5, 1fr)', gap: 6, marginTop: 6 }}>
          {WARDROBE_CATEGORIES.map((c) => (
            <Button
              key={c.key}
              type={category === c.key ? 'primary' : 'default'}
              onClick={() => setCategory(c.key)}
            >
              {c.label}
            </Button>
          ))}
        </div>
      </div>
      <div>
        <b>颜色</b>
        <div style={{ display: 'flex', gap: 8, marginTop: 6 }}>
          {WARDROBE_COLOURS.map((c) => (
            <Tooltip key={c.key} title={c.label}>
              <span
                role="button"
                aria-label={c.label}
                data-testid={'wardrobe-colour-' + c.key}
                onClick={() => setColours(toggle(colours, c.key))}
                style={{
                  width: 22,
                  height: 22,
                  borderRadius: '50%',
                  background: c.colour,
                  border: colours.includes(c.key) ? '2px solid #1677ff' : '1px solid #d9d9d9',
                  cursor: 'pointer',
                  display: 'inline-block',
                }}
              />
            </Tooltip>
          ))}
        </div>
      </div>
      <div>
        <b>季节</b>
        <div style={{ marginTop: 6 }}>{chips(WARDROBE_SEASONS, seasons, setSeasons)}</div>
      </div>
      <div>
        <b>风格</b>
        <div style={{ marginTop: 6 }}>{chips(WARDROBE_STYLES, styles, setStyles)}</div>
      </div>
      <div>
        <b>上传新商品</b>
        <div style={{ marginTop: 6 }}>
          <Upload
            showUploadList={false}
            beforeUpload={(file) => {
              if (file.type.startsWith('image/')) message.info(NOT_UPLOADED_TEXT);
              else message.error('只能上传图片文件');
              return Upload.LIST_IGNORE;
            }}
          >
            <Button icon={<UploadOutlined />} data-testid="wardrobe-upload">
              上传商品图
            </Button>
          </Upload>
        </div>
      </div>
      {chosenTags.length > 0 && (
        <div data-testid="wardrobe-chosen">
          {' 当前筛选条件:'}
          {chosenTags.map((t) => (
            <Tag
              key={t.key}
              closable
              color={t.colour}
              onClose={(e) => {
                e.preventDefault();
                t.remove();
              }}
            >
              {t.label}
            </Tag>
          ))}
        </div>
      )}
    </Space>
  );

  return (
    <EcommerceLayout
      title="服饰库"
      description="管理服装、化妆品、包包等素材库"
      operationPanel={operation}
      previewPanel={
        <div style={{ color: '#999', textAlign: 'center', marginTop: 80 }}>
          从下方选择一个商品，或查看大图
        </div>
      }
      materialsTitle="服饰库"
      materials={materials}
      onMaterialClick={(item) => message.info('已选择：' + item.name)}
      materialsExtra={
        <div data-testid="wardrobe-count" style={{ marginTop: 8, color: '#999' }}>
          <FilterOutlined />
          {' 当前筛选: ' + shown.length + ' 个商品'}
        </div>
      }
      materialsCollapsed={false}
      galleryPanel={<ToolGallery folder={WARDROBE_FOLDER} height="35vh" />}
    />
  );
}
