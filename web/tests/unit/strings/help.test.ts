import { describe, expect, it, vi } from 'vitest';
import { HELP_ARTICLES, HELP_BASE, articleAddress, findArticles, openHelp, searchAddress } from '../../../src/help';
import { createLookup, shellStrings } from '../../../src/strings';

const t = createLookup(shellStrings);

describe('help links', () => {
  it('has 35 articles, each with an English title and keywords', () => {
    expect(HELP_ARTICLES).toHaveLength(35);
    for (const a of HELP_ARTICLES) {
      expect(t(a.titleKey)).not.toBe(a.titleKey);
      expect(t(a.keywordsKey)).not.toBe(a.keywordsKey);
    }
    expect(t('help.article.app-wont-open')).toBe('Quillora won’t install or open');
  });

  it('builds addresses on the maker host and finds articles', () => {
    expect(HELP_BASE).toMatch(/^https:\/\/[^/]+\/help$/);
    expect(articleAddress('updates')).toBe(`${HELP_BASE}/updates`);
    expect(searchAddress('  dye lots & more?  ')).toBe(`${HELP_BASE}?q=dye%20lots%20%26%20more%3F`);
    expect(findArticles('crash', t).map((a) => a.slug)).toContain('recovering-after-a-crash');
  });

  it('shows the toast when the browser cannot be opened', async () => {
    const toast = vi.fn();
    await openHelp({ openUrl: () => Promise.reject(new Error('no')), t, toast });
    expect(toast).toHaveBeenCalledWith('The help center could not open. Please try again.');
  });
});
