import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import type { AssetRecord, CardLayout } from '../model/card';
import type { JsonValue } from '../model/json';
import { assetExtension, AssetsSection } from './AssetsSection';

interface Held {
  assets: unknown;
  reports: (readonly AssetRecord[])[];
  setVersion: (v: CardLayout) => void;
}

function show(initial: unknown, version: CardLayout = 'v3'): Held {
  const held: Held = { assets: initial, reports: [], setVersion: () => undefined };
  function Root(): React.JSX.Element {
    const [assets, setAssets] = useState(initial);
    const [ver, setVer] = useState(version);
    held.setVersion = setVer;
    held.assets = assets;
    return (
      <AssetsSection
        assets={assets as JsonValue}
        version={ver}
        onChange={(next) => {
          held.reports.push(next);
          setAssets(next);
        }}
      />
    );
  }
  render(<Root />);
  return held;
}

const boxes = (): HTMLElement[] => screen.queryAllByTestId('asset');
const A = (type: string, name = ''): AssetRecord => ({ type, uri: '', name, ext: 'png' });

describe('asset extension rule', () => {
  it.each([
    ['PNG', 'png'],
    ['WebP', 'webp'],
    ['.JPG', '.jpg'],
    [' Gif ', ' gif '],
    ['', ''],
  ])('%j is stored as %j', (typed, stored) => {
    expect(assetExtension(typed)).toBe(stored);
  });

  it('stores and shows the lower-case text at once', () => {
    const held = show([A('icon')]);
    fireEvent.click(screen.getByTestId('assets-header'));
    fireEvent.change(screen.getByTestId('asset-ext'), { target: { value: 'JPEG' } });
    expect((screen.getByTestId('asset-ext') as HTMLInputElement).value).toBe('jpeg');
    expect(held.reports).toEqual([[{ type: 'icon', uri: '', name: '', ext: 'jpeg' }]]);
  });
});

describe('assets panel', () => {
  it('opens and closes from the keyboard, saying whether it is open', async () => {
    const user = userEvent.setup();
    show([A('icon')]);
    const toggle = screen.getByRole('button', { name: 'Assets (V3)' });
    expect(toggle).toHaveAttribute('aria-expanded', 'false');
    toggle.focus();
    await user.keyboard('{Enter}');
    expect(toggle).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByRole('combobox', { name: 'Type' })).toBeInTheDocument();
    expect(screen.getByRole('textbox', { name: 'URI' })).toBeInTheDocument();
    await user.keyboard(' ');
    expect(toggle).toHaveAttribute('aria-expanded', 'false');
    expect(boxes()).toEqual([]);
  });

  it.each<[CardLayout, boolean]>([
    ['v1', false],
    ['v1x', false],
    ['v2', false],
    ['v3', true],
  ])('%s shows the panel: %s', (version, shown) => {
    const held = show([A('icon')], version);
    expect(screen.queryByTestId('assets-section') !== null).toBe(shown);
    expect(held.reports).toEqual([]);
  });

  it('expands from the header even without assets; "+ Add Asset" appends and expands', () => {
    show([]);
    expect(screen.getByTestId('assets-count').textContent).toBe('0 assets');
    fireEvent.click(screen.getByTestId('assets-header'));
    expect(screen.getByText('No assets. Add icons, backgrounds, emotions, or other media.')).toBeInTheDocument();
    fireEvent.click(screen.getByTestId('assets-header'));
    fireEvent.click(screen.getByTestId('add-asset'));
    expect(screen.getByTestId('assets-count').textContent).toBe('1 asset');
    expect(boxes()).toHaveLength(1);
  });

  it('renumbers the boxes after a deletion', () => {
    const held = show([A('icon', 'a'), A('emotion', 'b'), A('background', 'c')]);
    fireEvent.click(screen.getByTestId('assets-header'));
    fireEvent.click(within(boxes()[0]!).getByText('Delete'));
    expect(boxes().map((b) => b.firstElementChild?.firstElementChild?.textContent)).toEqual(['Asset 1', 'Asset 2']);
    expect((held.assets as AssetRecord[]).map((a) => a.name)).toEqual(['b', 'c']);
  });

  it.each<[string, string]>([
    ['icon', 'Icon'],
    ['background', 'Background'],
    ['user_icon', 'User Icon'],
    ['emotion', 'Emotion'],
    ['custom', 'Custom (x_ prefix)'],
    ['x_portrait', 'Icon'],
  ])('a stored type %j shows %j and stays until an option is picked', (type, label) => {
    const held = show([{ type, uri: 'u', name: 'n', ext: 'png', extra: 1 }]);
    fireEvent.click(screen.getByTestId('assets-header'));
    const select = screen.getByTestId('asset-type') as HTMLSelectElement;
    expect(select.selectedOptions[0]?.textContent).toBe(label);
    expect((held.assets as AssetRecord[])[0]!.type).toBe(type);
    fireEvent.change(select, { target: { value: 'custom' } });
    expect(held.reports.at(-1)).toEqual([{ type: 'custom', uri: 'u', name: 'n', ext: 'png', extra: 1 }]);
  });

  it('keeps the expanded flag across a layout change and shows a list of other kinds as empty', () => {
    const held = show('not a list');
    fireEvent.click(screen.getByTestId('assets-header'));
    act(() => held.setVersion('v2'));
    act(() => held.setVersion('v3'));
    expect(screen.getByText('No assets. Add icons, backgrounds, emotions, or other media.')).toBeInTheDocument();
    expect(held.assets).toBe('not a list');
    fireEvent.click(screen.getByTestId('add-asset'));
    expect(held.assets).toEqual([A('icon')]);
  });

  it('edits an asset that is no object without stopping', () => {
    const held = show([5]);
    fireEvent.click(screen.getByTestId('assets-header'));
    fireEvent.change(screen.getByTestId('asset-uri'), { target: { value: 'embedded://a.png' } });
    expect(held.assets).toEqual([{ type: 'icon', uri: 'embedded://a.png', name: '', ext: 'png' }]);
  });
});
