// The frame of production pages and its parameter groups.
export {
  EcommerceLayout,
  type EcommerceLayoutProps,
  type LayoutMaterialItem,
  type LayoutWorkItem,
} from './EcommerceLayout';
export { ParameterSection, type ParameterSectionProps } from './ParameterSection';
