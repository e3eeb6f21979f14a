// The gallery panel's head: the tabs, the selection and tool buttons, the search, the folder choice and the
// opened path.
import { Button, Input, Select, Space, Tabs, Tooltip } from 'antd';
import { galleryFolderLabel } from '@core/shop/featureRegistry';
import { showToast } from '@core/tasks/taskToast';
import { ALL_CATEGORIES } from '../fileSystem/listImages';
import type { GalleryPanelProps } from './panelModel';
import type { GalleryPanelController } from './useGalleryPanel';

export function GalleryPanelToolbar({ c, props }: { c: GalleryPanelController; props: GalleryPanelProps }) {
  const {
    tab,
    category,
    setCategory,
    subPaths,
    selectedIds,
    setSelectedIds,
    search,
    setSearch,
    extraPaths,
    features,
    silent,
    setPathsOpen,
    WhiteBgDialog,
    selected,
    changeTab,
    goUp,
    categoryOptions,
    selectAll,
    invert,
    deleteSelection,
    openSelectedLocation,
    toggleSilent,
    openWhiteBg,
  } = c;

  const sub = subPaths[category] ?? '';
  const showPath = sub !== '' || (tab === 'gallery' && category !== ALL_CATEGORIES);
  const categoryName =
    tab === 'other'
      ? (category.split(/[\\/]/).filter(Boolean).pop() ?? category)
      : tab === 'gallery'
        ? galleryFolderLabel(category)
        : category;

  return (
    <>
      {!props.lockedTab && (
        <Tabs
          size="small"
          activeKey={tab}
          onChange={changeTab}
          items={[
            { key: 'gallery', label: '功能图' },
            { key: 'materials', label: '素材库' },
            { key: 'works', label: '作品库' },
            { key: 'other', label: extraPaths.length > 0 ? `其它 (${extraPaths.length})` : '其它' },
          ]}
        />
      )}
      <div
        style={{
          display: 'flex',
          justifyContent: 'space-between',
          flexWrap: 'wrap',
          gap: 8,
          marginBottom: 8,
        }}
      >
        <Space size={4} wrap>
          <Button size="small" onClick={selectAll}>
            全选
          </Button>
          <Button size="small" onClick={invert}>
            反选
          </Button>
          <Button
            size="small"
            disabled={!features.whiteBg || !WhiteBgDialog || selectedIds.size === 0}
            onClick={() =>
              selectedIds.size === 0
                ? showToast('warning', '请先选择要生成白底图的图片')
                : void openWhiteBg(selected)
            }
          >
            批量白底图 ({selectedIds.size})
          </Button>
          <Button size="small" danger onClick={deleteSelection}>
            删除 ({selectedIds.size})
          </Button>
          <Button size="small" disabled={selectedIds.size !== 1} onClick={() => void openSelectedLocation()}>
            打开位置
          </Button>
        </Space>
        <Space size={4} wrap>
          <Tooltip title={silent ? '静默模式已开启' : '静默模式已关闭'}>
            <Button size="small" type={silent ? 'primary' : 'default'} onClick={() => toggleSilent(!silent)}>
              静默
            </Button>
          </Tooltip>
          <Input
            size="small"
            allowClear
            placeholder="搜索文件名"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            style={{ width: 160 }}
          />
          {tab !== 'other' && (
            <Select
              size="small"
              data-testid="gallery-category"
              virtual={false}
              style={{ width: 160 }}
              value={category}
              options={categoryOptions}
              onChange={(v) => {
                setCategory(v);
                setSelectedIds(new Set());
              }}
            />
          )}
          {tab === 'other' && (
            <Button size="small" onClick={() => setPathsOpen(true)}>
              路径管理
            </Button>
          )}
        </Space>
      </div>
      {showPath && (
        <div style={{ marginBottom: 6, fontSize: 12, color: '#666' }} data-testid="gallery-path">
          {sub && (
            <Button size="small" type="link" onClick={goUp}>
              上一级
            </Button>
          )}
          {categoryName}
          {sub && ` / ${sub}`}
        </div>
      )}
    </>
  );
}
