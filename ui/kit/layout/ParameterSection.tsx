// A titled group of related parameters inside a production page's operation card.
import type { ReactNode } from 'react';
import './layout.css';

export interface ParameterSectionProps {
  title: ReactNode;
  icon?: ReactNode;
  children?: ReactNode;
  bordered?: boolean;
  extra?: ReactNode;
  className?: string;
}

const BORDERED = {
  border: '1px solid #f0f0f0',
  borderRadius: 6,
  padding: 12,
  background: '#fafafa',
} as const;

export function ParameterSection({
  title,
  icon,
  children,
  bordered = true,
  extra,
  className = '',
}: ParameterSectionProps) {
  return (
    <div
      className={('parameter-section ' + className).trim()}
      data-bordered={bordered ? 'true' : 'false'}
      style={bordered ? BORDERED : undefined}
    >
      <div
        className="parameter-section-header"
        style={{
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'space-between',
          paddingBottom: 8,
          marginBottom: 12,
          borderBottom: '1px solid #f0f0f0',
        }}
      >
        <span style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 14, fontWeight: 600 }}>
          {icon && (
            <span className="parameter-section-icon" style={{ fontSize: 14 }}>
              {icon}
            </span>
          )}
          <span className="parameter-section-title">{title}</span>
        </span>
        {extra && (
          <span className="parameter-section-extra" style={{ fontSize: 12, color: '#8c8c8c' }}>
            {extra}
          </span>
        )}
      </div>
      <div className="parameter-section-body" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
        {children}
      </div>
    </div>
  );
}
