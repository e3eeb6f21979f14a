// Catches render errors of a page (or of loading its code) so the frame around it stays usable.
import { Component, type ComponentType, type ErrorInfo, type ReactNode } from 'react';
import { Button } from 'antd';
import type { ResultProps } from 'antd';

interface State {
  hasError: boolean;
  error: Error | null;
  /** The UI kit's result view, loaded at the first error (the first screen does without its pictures). */
  Result: ComponentType<ResultProps> | null;
}

let resultView: Promise<ComponentType<ResultProps>> | null = null;
const loadResultView = () => (resultView ??= import('antd/es/result').then((m) => m.default));

export function errorReportText(error: Error | null): string {
  if (!error) return '';
  return `${error.name}: ${error.message}\n${error.stack ?? ''}`;
}

export class ErrorBoundary extends Component<{ children?: ReactNode }, State> {
  state: State = { hasError: false, error: null, Result: null };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { hasError: true, error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('[ErrorBoundary] 捕获到渲染错误:', error, info.componentStack);
    // Until the view arrives (or when it cannot load) the same texts and buttons show without the picture.
    if (!this.state.Result) {
      loadResultView().then(
        (Result) => this.setState({ Result }),
        () => undefined,
      );
    }
  }

  private goHome = () => {
    window.location.assign('/projects');
  };

  private reload = () => {
    this.setState({ hasError: false, error: null });
    window.location.reload();
  };

  private copy = () => {
    const text = errorReportText(this.state.error);
    try {
      void navigator.clipboard?.writeText(text).catch(() => undefined);
    } catch {
      // No clipboard: nothing to do.
    }
  };

  render() {
    if (!this.state.hasError) return this.props.children;
    const title = '页面渲染异常';
    const subTitle = this.state.error?.message || '未知错误';
    const extra = [
      <Button key="home" onClick={this.goHome}>
        🏠 HOME
      </Button>,
      <Button key="reload" type="primary" onClick={this.reload}>
        重新加载
      </Button>,
      <Button key="copy" onClick={this.copy}>
        复制错误信息
      </Button>,
    ];
    const { Result } = this.state;
    if (Result) return <Result status="error" title={title} subTitle={subTitle} extra={extra} />;
    return (
      <div style={{ padding: '48px 32px', textAlign: 'center' }}>
        <div style={{ fontSize: 24 }}>{title}</div>
        <div style={{ color: 'rgba(0, 0, 0, 0.45)', margin: '8px 0 24px' }}>{subTitle}</div>
        <div style={{ display: 'flex', gap: 8, justifyContent: 'center' }}>{extra}</div>
      </div>
    );
  }
}
