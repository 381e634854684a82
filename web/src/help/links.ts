// Help lives on the maker's web site; the interface only knows the articles.
import { makerWebHost } from '../remote-config/build-settings';

export const HELP_ARTICLE_SLUGS = [
  'getting-started', 'install-on-windows', 'your-first-chart', 'where-charts-are-saved', 'simple-and-advanced',
  'install-on-mac', 'mac-and-ipad', 'add-rows-and-columns', 'photo-to-chart', 'bring-in-a-chart', 'paste-picture',
  'photo-tools', 'colors-and-yarn', 'your-own-yarn-colors', 'yarn-amounts-and-dye-lots', 'text-on-a-layer',
  'written-instructions', 'read-rows-aloud', 'printing-and-pdf', 'finished-look', 'your-templates',
  'recovering-after-a-crash', 'chart-notes', 'open-charts-from-other-programs', 'pattern-maker', 'help-from-the-app',
  'tracking-progress', 'cant-install-on-windows', 'troubleshooting', 'app-wont-open', 'folder-wont-let-quillora-save',
  'updates', 'high-dpi-displays', 'report-a-problem', 'contact-support',
] as const;
export type HelpSlug = (typeof HELP_ARTICLE_SLUGS)[number];

export interface HelpArticle {
  slug: HelpSlug;
  titleKey: string;
  keywordsKey: string;
}

export const HELP_ARTICLES: readonly HelpArticle[] = HELP_ARTICLE_SLUGS.map((slug) => ({
  slug,
  titleKey: `help.article.${slug}`,
  keywordsKey: `help.keywords.${slug}`,
}));

/** The maker's web host, a setting of the build. */
export const WEB_HOST: string = makerWebHost();

export const HELP_BASE = `https://${WEB_HOST}/help`;

export function articleAddress(slug: HelpSlug, base = HELP_BASE): string {
  return `${base}/${slug}`;
}

export function searchAddress(query: string, base = HELP_BASE): string {
  return `${base}?q=${encodeURIComponent(query.trim())}`;
}

/** Articles whose title or keywords contain every word of the query. */
export function findArticles(query: string, t: (key: string) => string): HelpArticle[] {
  const words = query.trim().toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [];
  return HELP_ARTICLES.filter((a) => {
    const hay = `${t(a.titleKey)} ${t(a.keywordsKey)} ${a.slug}`.toLowerCase();
    return words.every((w) => hay.includes(w));
  });
}

export interface HelpOpenDeps {
  openUrl(url: string): Promise<void>;
  t(key: string): string;
  toast(text: string): void;
}

/** Opens an address in the user's browser; a failure shows the toast and nothing else. */
export async function openHelp(deps: HelpOpenDeps, address: string = HELP_BASE): Promise<void> {
  try {
    await deps.openUrl(address);
  } catch {
    deps.toast(deps.t('help.openFailed'));
  }
}
