import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FieldLabel } from './FieldLabel.tsx';

describe('FieldLabel', () => {
  it('a required caption ends with a red " *"', () => {
    const { container } = render(<FieldLabel required>Name</FieldLabel>);
    const label = container.firstElementChild as HTMLElement;
    expect(label.textContent).toBe('Name *');
    const mark = screen.getByText('*');
    expect(mark.textContent).toBe(' *');
    expect(mark).toHaveClass('text-red-500');
  });

  it('a hint shows as a second, lighter line', () => {
    const { container } = render(<FieldLabel hint="(saved as card: description)">Personality</FieldLabel>);
    const hint = screen.getByText('(saved as card: description)');
    expect(hint).toHaveClass('block', 'mt-0.5', 'text-xs', 'font-normal', 'text-gray-500');
    expect(container.firstElementChild?.firstChild?.textContent).toBe('Personality');
  });

  it('with neither it is a single caption line', () => {
    const { container } = render(
      <FieldLabel>
        Assets <span className="text-gray-500">(V3)</span>
      </FieldLabel>,
    );
    const label = container.firstElementChild as HTMLElement;
    expect(label.textContent).toBe('Assets (V3)');
    expect(label).toHaveClass('block', 'mb-1', 'text-sm', 'font-medium', 'text-gray-300');
    expect(label.querySelectorAll('.text-red-500, .text-xs')).toHaveLength(0);
    expect(label.tagName).not.toBe('LABEL');
  });
});
