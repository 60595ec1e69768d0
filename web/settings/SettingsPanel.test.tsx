import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BRIDGE_OBJECT_NAME, DESKTOP_FLAG_NAME } from '../cardfiles/bridge/protocol';
import { SettingsPanel } from './SettingsPanel';
import { AUTO_GROW_FIELDS, DEFAULT_AUTO_GROW, DEFAULT_SETTINGS, type Settings } from './settings';

const BASE: Settings = { ...DEFAULT_SETTINGS, autoGrow: { ...DEFAULT_AUTO_GROW } };

/** Stands in for the editor root: keeps the record and passes every emitted one back in. */
function Host({ initial, onChange }: { initial: Settings; onChange: (s: Settings) => void }): ReactNode {
  const [settings, setSettings] = useState(initial);
  return (
    <SettingsPanel
      settings={settings}
      onChange={(next) => {
        onChange(next);
        setSettings(next);
      }}
    />
  );
}

function renderPanel(initial: Partial<Settings> = {}) {
  const onChange = vi.fn<(s: Settings) => void>();
  const view = render(<Host initial={{ ...BASE, ...initial }} onChange={onChange} />);
  return { onChange, view, lastEmitted: () => onChange.mock.lastCall?.[0] };
}

/** Desktop build with a folder picker that answers through `answer`. */
function installDesktop(answer: () => Promise<unknown>): ReturnType<typeof vi.fn> {
  const invoke = vi.fn((command: string) =>
    command === 'plugin:dialog|open' ? answer() : Promise.reject(`unexpected ${command}`),
  );
  Object.assign(window, { [DESKTOP_FLAG_NAME]: true, [BRIDGE_OBJECT_NAME]: { invoke } });
  return invoke;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

afterEach(() => {
  const w = window as unknown as Record<string, unknown>;
  delete w[DESKTOP_FLAG_NAME];
  delete w[BRIDGE_OBJECT_NAME];
  vi.restoreAllMocks();
});

describe('SettingsPanel controls', () => {
  it.each<[string, Partial<Settings>, Partial<Settings>]>([
    ['toggle-janitor-mode', {}, { janitorMode: false }],
    ['toggle-sticky-menu-bar', {}, { stickyMenuBar: true }],
    ['theme-default', {}, { theme: 'default' }],
    ['theme-christmas', {}, { theme: 'christmas' }],
    ['theme-custom', {}, { theme: 'custom' }],
    ['theme-janitor', {}, { theme: 'janitor' }],
    ['auto-grow-scenario', {}, { autoGrow: { ...DEFAULT_AUTO_GROW, scenario: true } }],
    [
      'auto-grow-bio',
      { autoGrow: { ...DEFAULT_AUTO_GROW, bio: true, description: true } },
      { autoGrow: { ...DEFAULT_AUTO_GROW, bio: false, description: true } },
    ],
    ['custom-theme-reset', { theme: 'custom', customAccent: '#ff0000', customBackground: '#000000' }, {
      customAccent: '#8b5cf6',
      customBackground: '#171717',
    }],
  ])('%s emits the record with only its member changed', async (testId, initial, changed) => {
    const { onChange } = renderPanel(initial);
    await userEvent.click(screen.getByTestId(testId));
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledWith({ ...BASE, ...initial, ...changed });
  });

  it('toggles a checkbox from a click anywhere on its row', async () => {
    const { lastEmitted } = renderPanel();
    await userEvent.click(screen.getByText('Pin the menu bar'));
    expect(lastEmitted()?.stickyMenuBar).toBe(true);
  });

  it('lists the ten auto-grow boxes in order, showing the record', () => {
    renderPanel({ autoGrow: { ...DEFAULT_AUTO_GROW, firstMessage: true } });
    const boxes = screen.getByTestId('auto-grow-section').querySelectorAll('input[type="checkbox"]');
    expect(Array.from(boxes, (box) => box.getAttribute('data-testid'))).toEqual(
      AUTO_GROW_FIELDS.map((key) => `auto-grow-${key}`),
    );
    expect(screen.getByTestId('auto-grow-firstMessage')).toBeChecked();
    expect(screen.getByTestId('auto-grow-bio')).not.toBeChecked();
  });
});

describe('SettingsPanel theme group', () => {
  it('marks the selected theme in a radio group named Theme, without the colour box', () => {
    renderPanel({ theme: 'janitor' });
    const group = screen.getByRole('radiogroup', { name: 'Theme' });
    const radios = Array.from(group.querySelectorAll('[role="radio"]'));
    expect(radios.map((r) => [r.getAttribute('data-testid'), r.getAttribute('aria-checked')])).toEqual([
      ['theme-default', 'false'],
      ['theme-janitor', 'true'],
      ['theme-christmas', 'false'],
      ['theme-custom', 'false'],
    ]);
    expect(screen.getByRole('radio', { name: /Classic/ })).toHaveTextContent(
      'Gray backgrounds with orange accents',
    );
    expect(screen.queryByTestId('custom-theme-controls')).toBeNull();
  });

  it('shows the custom colours, recolours live, and resets to the defaults on Custom', async () => {
    const { lastEmitted } = renderPanel({ customAccent: '#112233', customBackground: '#000000' });
    await userEvent.click(screen.getByTestId('theme-custom'));

    expect(screen.getByTestId('custom-theme-controls')).toBeInTheDocument();
    expect(screen.getByTestId('custom-accent')).toHaveValue('#112233');
    expect(screen.getByTestId('custom-background')).toHaveValue('#000000');
    const swatch = () => screen.getByTestId('theme-custom').querySelector('span[aria-hidden]');
    expect(swatch()).toHaveStyle({ backgroundColor: '#112233' });

    fireEvent.input(screen.getByTestId('custom-accent'), { target: { value: '#abcdef' } });
    expect(lastEmitted()).toEqual({ ...BASE, theme: 'custom', customAccent: '#abcdef', customBackground: '#000000' });
    expect(swatch()).toHaveStyle({ backgroundColor: '#abcdef' });
    fireEvent.input(screen.getByTestId('custom-background'), { target: { value: '#0a0b0c' } });
    expect(lastEmitted()?.customBackground).toBe('#0a0b0c');

    await userEvent.click(screen.getByTestId('custom-theme-reset'));
    expect(lastEmitted()).toEqual({ ...BASE, theme: 'custom' });
  });

  it('hides the colour box when leaving Custom but keeps the colours', async () => {
    const { lastEmitted } = renderPanel({ theme: 'custom', customAccent: '#ff0000' });
    await userEvent.click(screen.getByTestId('theme-christmas'));
    expect(screen.queryByTestId('custom-theme-controls')).toBeNull();
    expect(lastEmitted()).toMatchObject({ theme: 'christmas', customAccent: '#ff0000', customBackground: '#171717' });
  });
});

describe('SettingsPanel bio warning', () => {
  it('shows while the bio flag is on', async () => {
    renderPanel();
    expect(screen.queryByTestId('auto-grow-bio-warning')).toBeNull();
    await userEvent.click(screen.getByTestId('auto-grow-bio'));
    expect(screen.getByTestId('auto-grow-bio-warning')).toHaveTextContent(
      'The Bio editor grows with its HTML, so it will no longer line up with the preview beside it. The preview keeps its normal height.',
    );
    await userEvent.click(screen.getByTestId('auto-grow-bio'));
    expect(screen.queryByTestId('auto-grow-bio-warning')).toBeNull();
  });
});

describe('SettingsPanel advanced section', () => {
  it('starts collapsed each time the panel opens, and holds the format switch', async () => {
    const { lastEmitted, view } = renderPanel();
    const toggle = screen.getByTestId('advanced-toggle');
    expect(toggle).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByTestId('advanced-settings')).toBeNull();

    await userEvent.click(toggle);
    expect(toggle).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByTestId('advanced-settings')).toHaveTextContent('Allow V2/V3 formats');
    await userEvent.click(screen.getByTestId('toggle-allow-other-formats'));
    expect(lastEmitted()).toEqual({ ...BASE, allowOtherFormats: true });

    view.unmount();
    renderPanel();
    expect(screen.getByTestId('advanced-toggle')).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByTestId('advanced-settings')).toBeNull();
  });
});

describe('SettingsPanel export folder', () => {
  it('is absent in a browser', () => {
    renderPanel({ exportDirectory: '/somewhere' });
    expect(screen.queryByTestId('export-folder-section')).toBeNull();
  });

  it('picks, shows, changes and clears the folder in the desktop build', async () => {
    const answers = ['/home/me/exports', '/home/me/other'];
    const invoke = installDesktop(() => Promise.resolve(answers.shift()));
    const { lastEmitted } = renderPanel();

    expect(screen.getByTestId('export-folder-section')).toBeInTheDocument();
    expect(screen.queryByTestId('export-folder-path')).toBeNull();
    await userEvent.click(screen.getByTestId('export-folder-choose'));

    await waitFor(() => expect(screen.getByTestId('export-folder-path')).toHaveTextContent('/home/me/exports'));
    expect(screen.getByTestId('export-folder-path')).toHaveAttribute('title', '/home/me/exports');
    expect(lastEmitted()).toEqual({ ...BASE, exportDirectory: '/home/me/exports' });
    expect(invoke).toHaveBeenCalledWith('plugin:dialog|open', {
      options: { directory: true, multiple: false, title: 'Choose an export folder' },
    }, undefined);

    await userEvent.click(screen.getByTestId('export-folder-change'));
    await waitFor(() => expect(screen.getByTestId('export-folder-path')).toHaveTextContent('/home/me/other'));

    await userEvent.click(screen.getByTestId('export-folder-clear'));
    expect(lastEmitted()).toEqual(BASE);
    expect(screen.getByTestId('export-folder-choose')).toBeEnabled();
    expect(screen.queryByTestId('export-folder-clear')).toBeNull();
  });

  it.each([
    ['cancelled', (d: ReturnType<typeof deferred<unknown>>) => d.resolve(null), false],
    ['failing', (d: ReturnType<typeof deferred<unknown>>) => d.reject('dialog failed'), true],
  ])('keeps the folder when the picker is %s and re-enables the buttons', async (_, settle, logs) => {
    const pick = deferred<unknown>();
    installDesktop(() => pick.promise);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { onChange } = renderPanel({ exportDirectory: 'C:\\out' });

    await userEvent.click(screen.getByTestId('export-folder-change'));
    expect(screen.getByTestId('export-folder-change')).toBeDisabled();
    expect(screen.getByTestId('export-folder-clear')).toBeEnabled();

    await act(async () => settle(pick));
    await waitFor(() => expect(screen.getByTestId('export-folder-change')).toBeEnabled());
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByTestId('export-folder-path')).toHaveTextContent('C:\\out');
    if (logs) expect(error).toHaveBeenCalledWith('Error picking export folder:', 'dialog failed');
    else expect(error).not.toHaveBeenCalled();
  });

  it('keeps changes made while the picker was open', async () => {
    const pick = deferred<unknown>();
    installDesktop(() => pick.promise);
    const { lastEmitted } = renderPanel();

    await userEvent.click(screen.getByTestId('export-folder-choose'));
    expect(screen.getByTestId('export-folder-choose')).toBeDisabled();
    await userEvent.click(screen.getByTestId('toggle-sticky-menu-bar'));
    await act(async () => pick.resolve('/picked'));

    await waitFor(() => expect(lastEmitted()?.exportDirectory).toBe('/picked'));
    expect(lastEmitted()).toEqual({ ...BASE, stickyMenuBar: true, exportDirectory: '/picked' });
  });
});
