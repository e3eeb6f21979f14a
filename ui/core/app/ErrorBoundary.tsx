// Catches render errors of a page (or of loading its code) so the frame around it stays usable.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Button, Result } from 'antd';

interface State {
  hasError: boolean;
  error: Error | null;
}

export function errorReportText(error: Error | null): string {
  if (!error) return '';
  return `${error.name}: ${error.message}\n${error.stack ?? ''}`;
}

export class ErrorBoundary extends Component<{ children?: ReactNode }, State> {
  state: State = { hasError: false, error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { hasError: true, error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('[ErrorBoundary] 捕获到渲染错误:', error, info.componentStack);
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
    return (
      <Result
        status="error"
        title="页面渲染异常"
        subTitle={this.state.error?.message || '未知错误'}
        extra={[
          <Button key="home" onClick={this.goHome}>
            🏠 HOME
          </Button>,
          <Button key="reload" type="primary" onClick={this.reload}>
            重新加载
          </Button>,
          <Button key="copy" onClick={this.copy}>
            复制错误信息
          </Button>,
        ]}
      />
    );
  }
}
