// What the studio suites share: the stand-in for the file; before each case a fresh client, the fake host
// with the shop folder 店铺 current and the studio store emptied; after it the view unmounted and the host
// disposed. `fresh` and `after` add a suite's own resets to these. The hooks are the test file's own
// (vitest's), handed in.
import { join } from 'node:path';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import type { Rendered } from '@test/render';
import type { StandIn } from '@test/standIn';
import { freshClient, standInForFile, type Toast } from '@test/taskHarness';
import { useStore } from '@core/session/store';
import { resetMainImageStoreForTests } from './state';

export interface StudioSuite {
  service: StandIn;
  host: FakeHost;
  toasts: Toast[];
  /** The shop folder of the running case. */
  root: string;
  /** The case's mounted view, unmounted when the case ends. */
  view: Rendered | undefined;
}

type Hook = (fn: () => unknown) => void;

export function studioSuite(
  { beforeEach, afterEach }: { beforeEach: Hook; afterEach: Hook },
  own: { fresh?: () => void; after?: () => void } = {},
): StudioSuite {
  const suite = { view: undefined } as StudioSuite;
  standInForFile((service) => (suite.service = service));
  beforeEach(async () => {
    ({ toasts: suite.toasts } = await freshClient(suite.service));
    suite.host = installFakeHost();
    suite.root = join(suite.host.dir, '店铺');
    useStore.setState({ currentProject: { id: 1, name: '店铺', rootPath: suite.root } as never });
    resetMainImageStoreForTests();
    own.fresh?.();
  });
  afterEach(async () => {
    await suite.view?.unmount();
    suite.view = undefined;
    suite.host.dispose();
    own.after?.();
  });
  return suite;
}
