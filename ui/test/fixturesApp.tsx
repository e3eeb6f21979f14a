// A production page as the app shows it: inside a router and the UI kit's app context (message, modal).
import type { ReactNode } from 'react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';

export function inApp(page: ReactNode) {
  return (
    <MemoryRouter>
      <AntApp>{page}</AntApp>
    </MemoryRouter>
  );
}
